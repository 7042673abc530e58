// The typed number syntax of the door and its files: blanks, a sign, then decimal digits or "$"
// and hexadecimal digits, in 32 bits.
#pragma once

#include <cstdint>
#include <string_view>

// Parses a DoorReadNumber buffer: blanks, sign, decimal or "$" hex; 0 for anything else.
int32_t ParseDoorNumber(std::string_view text);
// The same syntax, strict: false for anything that is not such a number.
bool TryParseDoorNumber(std::string_view text, int32_t* value);
// The same syntax in the old compilers' manner: 0 when the whole text is a number (then *value is
// set), else the 1-based position of the first character that cannot be taken (one past the end
// when the text ends too early, as after a lone sign).
int DoorNumberErrorAt(std::string_view text, int32_t* value);
