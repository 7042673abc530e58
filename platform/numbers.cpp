#include "platform/numbers.h"

#include <cstddef>

namespace {

int Digit(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int WholeNumberErrorAt(std::string_view text, const NumberSyntax& syntax, NumberValue* out) {
  const auto at = [](size_t i) { return static_cast<int>(i) + 1; };
  size_t i = 0;
  if (syntax.blanks)
    while (i < text.size() && text[i] == ' ') ++i;
  NumberValue v;
  if (syntax.sign && i < text.size() && (text[i] == '+' || text[i] == '-')) v.negative = text[i++] == '-';
  v.hex = syntax.hex && i < text.size() && text[i] == '$';
  if (v.hex) ++i;
  const size_t first = i;
  // Hexadecimal holds 32 bits; a negative decimal may reach one past max.
  const uint64_t limit = v.hex ? 0xFFFFFFFFull : syntax.max + (v.negative && syntax.max < UINT64_MAX ? 1 : 0);
  for (; i < text.size(); ++i) {
    const int d = Digit(text[i], v.hex);
    if (d < 0) return at(i);
    if (v.hex && syntax.hex_digits > 0 && i - first >= static_cast<size_t>(syntax.hex_digits)) return at(i);
    const uint64_t base = v.hex ? 16 : 10;
    if (static_cast<uint64_t>(d) > limit || v.magnitude > (limit - static_cast<uint64_t>(d)) / base) return at(i);
    v.magnitude = v.magnitude * base + static_cast<uint64_t>(d);
  }
  if (i == first) return at(i);
  *out = v;
  return 0;
}

}  // namespace

int32_t NumberValue::AsInt32() const {
  const auto bits = static_cast<uint32_t>(magnitude);
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}

int NumberErrorAt(std::string_view text, const NumberSyntax& syntax, NumberValue* out) {
  const int pos = WholeNumberErrorAt(text, syntax, out);
  if (pos == 0 || !syntax.prefix) return pos;
  // What stands before the first character that cannot be taken.
  return WholeNumberErrorAt(text.substr(0, static_cast<size_t>(pos - 1)), syntax, out) == 0 ? 0 : pos;
}

bool ParseNumber(std::string_view text, const NumberSyntax& syntax, NumberValue* out) {
  return NumberErrorAt(text, syntax, out) == 0;
}

int DoorNumberErrorAt(std::string_view text, int32_t* value) {
  NumberValue v;
  const int pos = NumberErrorAt(text, kDoorNumberSyntax, &v);
  if (pos == 0) *value = v.AsInt32();
  return pos;
}

bool TryParseDoorNumber(std::string_view text, int32_t* value) { return DoorNumberErrorAt(text, value) == 0; }

int32_t ParseDoorNumber(std::string_view text) {
  int32_t value = 0;
  return TryParseDoorNumber(text, &value) ? value : 0;
}
