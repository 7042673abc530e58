#include "platform/numbers.h"

int DoorNumberErrorAt(std::string_view text, int32_t* result) {
  const auto at = [](size_t i) { return static_cast<int>(i) + 1; };
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  bool any = false;
  if (i < text.size() && text[i] == '$') {
    for (++i; i < text.size(); ++i) {
      const char c = text[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return at(i);
      value = value * 16 + d;
      if (value > 0xFFFFFFFFLL) return at(i);
      any = true;
    }
    if (!any) return at(i);
    // Hexadecimal covers all 32 bits: $FFFFFFFF is -1.
    const auto bits = static_cast<uint32_t>(value);
    *result = static_cast<int32_t>(negative ? 0u - bits : bits);
    return 0;
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return at(i);
    value = value * 10 + (c - '0');
    if (value > (negative ? 2147483648LL : 2147483647LL)) return at(i);
    any = true;
  }
  if (!any) return at(i);
  *result = static_cast<int32_t>(negative ? -value : value);
  return 0;
}

bool TryParseDoorNumber(std::string_view text, int32_t* result) { return DoorNumberErrorAt(text, result) == 0; }

int32_t ParseDoorNumber(std::string_view text) {
  int32_t value = 0;
  return TryParseDoorNumber(text, &value) ? value : 0;
}
