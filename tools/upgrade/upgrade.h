// Vellupgrade: converts the previous release's "Stats.Dat" in the current directory.
#pragma once

int VellupgradeMain();
