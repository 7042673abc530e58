// Vellconv's input: any Chain.Txt gives 32 lines of at most 255 bytes and a Door.Sys of exactly
// 52 CR LF lines.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/convert/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto lines = ChainLinesFromBytes(bytes);
  if (lines.size() != 32) std::abort();
  for (const auto& l : lines) {
    if (l.size() > 255 || l.find_first_of("\r\n\x1a") != std::string::npos) std::abort();
    (void)LeadingInteger(l);
  }
  std::string door = BuildDoorSys(lines);
  size_t count = 0;
  for (size_t pos = 0; (pos = door.find("\r\n", pos)) != std::string::npos; pos += 2) ++count;
  if (count != 52 || door.size() < 2 || door.substr(door.size() - 2) != "\r\n") std::abort();
  return 0;
}
