// Names from the data files on the caller's screen: a name is whatever a board (or a damaged file)
// put there, and an ESC in one would be a sequence played on every caller's terminal.
#pragma once

#include <string>

// The name without its control bytes (below 32, and 127).
std::string ShownName(const std::string& name);
