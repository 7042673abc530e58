// The one number parser under its syntaxes: what each takes, where it stops, what it makes.
#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/numbers.h"

namespace {

constexpr NumberSyntax kDecimal{};
constexpr NumberSyntax kToken{false, true, true, 8, 2147483647, false};
constexpr NumberSyntax kLeading{true, true, false, 0, 2147483647, true};
constexpr NumberSyntax kSeed{false, false, false, 0, UINT64_MAX, false};

TEST(NumberSyntax, WhatEachSyntaxTakesAndWhereItStops) {
  struct Case {
    const char* name;
    NumberSyntax syntax;
    std::string_view text;
    int error_at;
    int32_t value;
  };
  const Case cases[] = {
      {"door", kDoorNumberSyntax, "  -42", 0, -42},
      {"door", kDoorNumberSyntax, "$FFFFFFFF", 0, -1},
      {"door", kDoorNumberSyntax, "-$10", 0, -16},
      {"door", kDoorNumberSyntax, "$0000000010", 0, 16},        // leading zeros are no digits too many
      {"door", kDoorNumberSyntax, "$100000000", 10, 0},         // the digit past 32 bits
      {"door", kDoorNumberSyntax, "-2147483648", 0, INT32_MIN},
      {"door", kDoorNumberSyntax, "2147483648", 10, 0},
      {"door", kDoorNumberSyntax, "12x", 3, 0},
      {"door", kDoorNumberSyntax, "-", 2, 0},                   // ends too early
      {"door", kDoorNumberSyntax, "", 1, 0},
      {"door", kDoorNumberSyntax, "1 ", 2, 0},                  // blanks only in front
      {"token", kToken, " 1", 1, 0},
      {"token", kToken, "$0000000010", 10, 0},                 // at most 8 hexadecimal digits
      {"token", kToken, "$DEADBEEF", 0, static_cast<int32_t>(0xDEADBEEFu)},
      {"decimal", kDecimal, "+1", 1, 0},
      {"decimal", kDecimal, "$1", 1, 0},
      {"decimal", kDecimal, "2147483647", 0, INT32_MAX},
      {"leading", kLeading, "  12abc", 0, 12},
      {"leading", kLeading, "99999999999", 0, 999999999},      // the digits before the overflow
      {"leading", kLeading, "abc", 1, 0},
      {"leading", kLeading, "-", 2, 0},
  };
  for (const Case& c : cases) {
    NumberValue v;
    const int at = NumberErrorAt(c.text, c.syntax, &v);
    EXPECT_EQ(at, c.error_at) << c.name << " \"" << c.text << "\"";
    if (at == 0 && c.error_at == 0) {
      EXPECT_EQ(v.AsInt32(), c.value) << c.name << " \"" << c.text << "\"";
    }
  }
}

TEST(NumberSyntax, SixtyFourBitDecimalToItsLastValue) {
  NumberValue v;
  ASSERT_TRUE(ParseNumber("18446744073709551615", kSeed, &v));
  EXPECT_EQ(v.magnitude, UINT64_MAX);
  EXPECT_FALSE(ParseNumber("18446744073709551616", kSeed, &v));
  EXPECT_FALSE(ParseNumber("-1", kSeed, &v));
}

TEST(NumberSyntax, AValueIsSetOnlyWhenTheTextIsANumber) {
  int32_t value = 7;
  EXPECT_FALSE(TryParseDoorNumber("1x", &value));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(ParseDoorNumber("1x"), 0);
  EXPECT_EQ(ParseDoorNumber(" $1F"), 31);
}

}  // namespace
