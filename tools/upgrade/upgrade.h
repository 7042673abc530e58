// Vellupgrade: converts the previous release's "Stats.Dat" in the current directory.
#pragma once

#include <ostream>
#include <string>

int VellupgradeMain();

// The whole conversion in `dir`: progress lines to `out`, failures to `err`. `pause` keeps the
// short waits between the steps (the program has them; tests leave them out). Returns the exit code.
int RunUpgrade(const std::string& dir, std::ostream& out, std::ostream& err, bool pause);
