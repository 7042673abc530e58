// The door's version: the --version line and the closing banner.
#pragma once

inline constexpr const char* kVelloraVersion = "1.4";
