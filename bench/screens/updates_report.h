// The bytes of play's updates, as written and as differences, side by side.
#pragma once

void PrintUpdateReport();
