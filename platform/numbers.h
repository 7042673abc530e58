// The one checked number parser of the door, its files and its tools. A syntax says what may
// stand in the text: blanks, a sign, decimal digits or "$" and hexadecimal digits.
#pragma once

#include <cstdint>
#include <string_view>

struct NumberSyntax {
  bool blanks = false;          // blanks (32) may stand before the number
  bool sign = false;            // "+" or "-" may stand before the digits
  bool hex = false;             // "$" then hexadecimal digits, taken as 32 bits ($FFFFFFFF is -1)
  int hex_digits = 0;           // most hexadecimal digits; 0: any while the value fits 32 bits
  uint64_t max = 2147483647;    // largest decimal value; a negative one may be one more
  bool prefix = false;          // the number the text starts with counts, whatever follows it
};

// Typed numbers: blanks, sign, decimal or "$" hex in 32 bits.
inline constexpr NumberSyntax kDoorNumberSyntax{true, true, true, 0, 2147483647, false};

struct NumberValue {
  uint64_t magnitude = 0;
  bool negative = false;
  bool hex = false;
  // A hexadecimal number's 32 bits, or the signed decimal value (in 32 bits for max <= 2^31 - 1).
  int32_t AsInt32() const;
};

// 0 when the text (or, with prefix, its start) is a number of the syntax (then *out is set), else
// the 1-based position of the first character that cannot be taken (one past the end when the
// text ends too early, as after a lone sign).
int NumberErrorAt(std::string_view text, const NumberSyntax& syntax, NumberValue* out);
bool ParseNumber(std::string_view text, const NumberSyntax& syntax, NumberValue* out);

// The typed-number syntax: strict (false for anything that is not such a number), 0 for anything
// else, and the error position in the old compilers' manner.
bool TryParseDoorNumber(std::string_view text, int32_t* value);
int32_t ParseDoorNumber(std::string_view text);
int DoorNumberErrorAt(std::string_view text, int32_t* value);
