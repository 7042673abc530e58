// Byte streams of the kind the door sends a caller, made from a source of random bytes: text,
// line ends, backspaces, bells, cursor moves absolute and relative (some past the edges), colour
// changes (some a terminal may read differently), clears and erases. For tests and fuzzing of the
// model of the caller's screen and of the difference encoder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// `next` gives the next random byte; `tokens` how many pieces to make.
inline std::string DoorLikeBytes(const std::function<uint8_t()>& next, int tokens) {
  static const char* const kSgr[] = {"0", "1", "5", "30", "31", "32", "33", "34", "35", "36", "37",
                                     "40", "41", "42", "43", "44", "45", "46", "47", "7", ""};
  std::string s;
  for (int i = 0; i < tokens; ++i) {
    const uint8_t kind = next();
    const uint8_t a = next();
    const uint8_t b = next();
    switch (kind % 16) {
      case 0: case 1: case 2: case 3: case 4: {
        const int n = 1 + a % 24;  // text, often long enough to reach column 80
        for (int k = 0; k < n; ++k) {
          const uint8_t c = static_cast<uint8_t>(32 + (b + 37 * k) % 224);
          s += static_cast<char>(c == 127 ? ' ' : c);
        }
        break;
      }
      case 5: s += "\r"; break;
      case 6: s += a % 2 ? "\n" : "\r\n"; break;
      case 7: s += a % 4 ? "\b" : "\a"; break;
      case 8: case 9:
        // Now and then below row 24, where terminals differ in height.
        s += "\x1b[" + std::to_string(a % 32 == 0 ? 25 : 1 + a % 24) + (b % 5 ? ";" + std::to_string(1 + b % 82) : "") +
             "H";
        break;
      case 10:
        s += "\x1b[" + (b % 3 ? std::to_string(b % 90) : std::string()) + "ABCD"[a % 4];
        break;
      case 11: case 12: {
        s += "\x1b[" + std::string(kSgr[a % 21]);
        if (b % 2) s += ";" + std::string(kSgr[b % 19]);
        s += "m";
        break;
      }
      case 13: s += a % 4 ? "\x1b[2J\x1b[H" : "\x1b[2J"; break;
      case 14: s += "\x1b[K"; break;
      default: s += std::string(a % 6 + 75, static_cast<char>(0xDB)); break;  // most of a row
    }
  }
  return s;
}
