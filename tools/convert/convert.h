// Vellconv: CHAIN.TXT in the current directory to DOOR.SYS.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

int VellconvMain();

// --- The conversion itself, from bytes to bytes ---

constexpr int kChainLines = 32;

// The first 32 lines of a Chain.Txt (at most 255 bytes each; CR LF, LF or CR ends a line, an
// end-of-file byte ends the file); missing lines are empty.
std::vector<std::string> ChainLinesFromBytes(std::string_view bytes);

// The number at the front of s: leading blanks, an optional sign, the digits that follow (as
// many as fit in 32 bits). "3601.40" gives 3601; text without leading digits gives 0.
int32_t LeadingInteger(std::string_view s);

// The 52 lines of Door.Sys for the caller of these Chain.Txt lines, each ended by CR LF.
std::string BuildDoorSys(const std::vector<std::string>& chain_lines);

// --- The program, with its screen, directory and pause given ---

struct VellconvEnv {
  std::ostream* screen = nullptr;
  std::string dir = ".";
  std::function<void(int ms)> pause;
  bool utf8 = true;  // how "≡" reaches the sysop's terminal
};

// Returns the exit code: 0, or nonzero when Door.Sys cannot be written.
int VellconvRun(const VellconvEnv& env);
