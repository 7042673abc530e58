// Vellconv: CHAIN.TXT in the current directory to DOOR.SYS.
#pragma once

int VellconvMain();
