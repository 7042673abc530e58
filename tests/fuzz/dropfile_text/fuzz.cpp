// Every text drop-file reader over the same bytes: no crash, no read out of bounds, and the
// caller's texts never carry a control byte or more than 255 bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "door/caller_data.h"
#include "door/dropfiles.h"

namespace {

void Check(const CallerData& c) {
  for (const std::string* s : {&c.CallerName, &c.CallerAlias, &c.CallerCity, &c.CallerPhone}) {
    if (s->size() > 255) std::abort();
    for (char ch : *s) {
      auto b = static_cast<uint8_t>(ch);
      if (b < 32 || b == 127) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bool (*const parsers[])(std::string_view, CallerData*) = {ParseDoorSys, ParseDorinfo, ParseCallinfo,
                                                           ParseSfdoors, ParseChainTxt, ParseTribbsSys,
                                                           ParseDoor32Sys};
  for (auto parse : parsers) {
    CallerData c;
    parse(bytes, &c);
    Check(c);
  }
  return 0;
}
