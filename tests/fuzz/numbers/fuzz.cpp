// Typed numbers and money formatting: the number parsers on any text, FormatNumber on any double.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/numbers.h"
#include "termutil/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ParseDoorNumber(text);
  ParseInteger(text);
  std::string commas = text.substr(0, 300);
  InsertCommas(commas);
  if (commas.size() > 255) std::abort();
  if (size >= sizeof(double)) {
    double value;
    std::memcpy(&value, data, sizeof value);
    const std::string digits = FormatNumber(value, 10);
    if (digits.empty() || digits.size() > 255) std::abort();
    if (std::isfinite(value) && std::fabs(value) < 9e15 &&
        std::strtod(digits.c_str(), nullptr) != std::trunc(value))
      std::abort();
  }
  return 0;
}
