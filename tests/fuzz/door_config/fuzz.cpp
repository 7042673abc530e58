// Any configuration file text: parsed or refused, never a crash; texts keep at most 255 bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "door/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ConfigLines lines;
  ParseConfigText(std::string_view(reinterpret_cast<const char*>(data), size), &lines);
  for (const auto* s : {&lines.BbsType, &lines.DropPath, &lines.BbsName, &lines.SysopName})
    if (s->size() > 255) std::abort();
  return 0;
}
