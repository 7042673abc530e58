#include "records/str_field.h"

#include <algorithm>

void EncodeStr(std::string_view text, size_t n, uint8_t* out) {
  const size_t len = std::min(text.size(), n);
  out[0] = static_cast<uint8_t>(len);
  for (size_t i = 0; i < n; ++i) out[1 + i] = i < len ? static_cast<uint8_t>(text[i]) : 0;
}

std::string DecodeStr(const uint8_t* in, size_t n) {
  const size_t len = std::min(static_cast<size_t>(in[0]), n);
  return std::string(reinterpret_cast<const char*>(in + 1), len);
}
