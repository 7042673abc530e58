// CHAIN.TXT lines to the DOOR.SYS a DOOR.SYS door reads. Fields CHAIN.TXT does not carry get
// fixed placeholders.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/convert/convert.h"
#include "platform/numbers.h"

std::vector<std::string> ChainLinesFromBytes(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  size_t pos = 0;
  while (static_cast<int>(lines.size()) < kChainLines && pos < bytes.size()) {
    size_t end = pos;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    lines.emplace_back(bytes.substr(pos, std::min<size_t>(end - pos, 255)));
    pos = end;
    if (pos < bytes.size() && bytes[pos] == '\r') {
      ++pos;
      if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    } else if (pos < bytes.size()) {
      ++pos;
    }
  }
  lines.resize(kChainLines);
  return lines;
}

int32_t LeadingInteger(std::string_view s) {
  // The conversion stops at the first character (or digit past 32 bits) it cannot take: the
  // digits before it count, and nothing at all is 0.
  constexpr NumberSyntax kLeading{true, true, false, 0, 2147483647, true};
  NumberValue v;
  return ParseNumber(s, kLeading, &v) ? v.AsInt32() : 0;
}

std::string BuildDoorSys(const std::vector<std::string>& chain) {
  auto L = [&](int n) -> std::string {
    return n >= 1 && n <= static_cast<int>(chain.size()) ? chain[n - 1] : std::string();
  };
  // Seconds left are kept in 16 bits, as the DOOR.SYS readers keep them.
  const int16_t seconds = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(LeadingInteger(L(16)))));
  const int minutes = seconds / 60;
  const std::string graphics = L(14) == "1" ? "GR" : "NG";
  // A local caller has no port.
  const std::string port = (L(20) == "KB" || L(20) == "Local") ? "0" : L(21);

  const std::vector<std::string> out = {
      "COM" + port + ":",  // 1
      L(20),               // 2
      L(30),               // 3
      "1",                 // 4
      L(31),               // 5
      "Y", "Y", "Y", "Y",  // 6-9
      L(2),                // 10: the alias is the name
      "SomeWhere, USA",    // 11
      "555 555-5555",      // 12
      "555 555-5555",      // 13
      "ZEBRAFIX",          // 14: placeholder password
      L(11),               // 15
      "100",               // 16
      L(8),                // 17
      std::to_string(seconds),  // 18
      std::to_string(minutes),  // 19
      graphics,            // 20
      L(10),               // 21
      "Y",                 // 22
      "1,2,3,4,5",         // 23
      "1",                 // 24
      "00/00/00",          // 25
      L(1),                // 26
      "Z",                 // 27
      L(27),               // 28
      L(29),               // 29
      "0",                 // 30
      "1000",              // 31
      "00/00/00",          // 32
      L(18),               // 33
      L(17),               // 34
      L(23),               // 35
      L(2),                // 36
      "00:05",             // 37
      "Y",                 // 38
      "N",                 // 39
      "Y",                 // 40
      "14",                // 41
      "10",                // 42
      "00/00/00",          // 43
      "12:00",             // 44
      "07:00",             // 45
      "10",                // 46
      "0",                 // 47
      L(26),               // 48
      L(28),               // 49
      "Woodnoggin",        // 50
      "10",                // 51
      "100",               // 52
  };
  std::string bytes;
  for (const auto& line : out) bytes += line + "\r\n";
  return bytes;
}
