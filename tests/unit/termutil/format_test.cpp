#include "termutil/format.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/sim_platform.h"

namespace {

TEST(FormatNumber, WholeDollarsExactAtAnySize) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {9, "9"},
      {99, "99"},
      {100, "100"},
      {999, "999"},
      {1000, "1000"},
      {1e9, "1000000000"},
      {-1234, "-1234"},
      {4294967296.0, "4294967296"},
      {1e15 + 1, "1000000000000001"},
      {9007199254740992.0, "9007199254740992"},
      {1e19, "10000000000000000000"},
      {1.7e38, "169999999999999998061923293023115935744"},
      {12.9, "12"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value, 10), c.text) << c.value;
  EXPECT_EQ(FormatNumber(255, 16), "FF");
  EXPECT_EQ(FormatNumber(std::nan(""), 10), "0");
}

TEST(InsertCommas, CountsFromTheRight) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},           {"1", "1"},           {"12", "12"},         {"123", "123"},
               {"1000", "1,000"}, {"50000", "50,000"}, {"1000000000", "1,000,000,000"},
               {"1234567", "1,234,567"}};
  for (const auto& c : cases) {
    std::string s = c.in;
    InsertCommas(s);
    EXPECT_EQ(s, c.out);
  }
  EXPECT_EQ(MoneyText(1000000001), "1,000,000,001");
}

TEST(PadLeft, NeverCuts) {
  EXPECT_EQ(PadLeft("abcde", 16), std::string(11, ' ') + "abcde");
  EXPECT_EQ(PadLeft(std::string(20, 'x'), 16), std::string(20, 'x'));
}

TEST(ParseInteger, KeepsTheNumberBeforeTheFirstBadCharacter) {
  const struct {
    const char* text;
    int16_t value;
  } cases[] = {{"25", 25},   {"25x", 25}, {"x25", 0},     {"", 0},      {" 7", 7},       {"   ", 0},
               {"-", 0},     {"12 3", 12}, {"$1F", 31},    {"-7", -7},   {"65537", 1},    {"+4", 4},
               {"99999999999", -13825}};
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
}

TEST(NameKey, LowersTheRestOfEachWord) {
  EXPECT_EQ(NameKey("JOHN SMITH"), "John Smith");
  EXPECT_EQ(NameKey("john SMITH"), "john Smith");
  EXPECT_EQ(NameKey("McDONALD"), "Mcdonald");
  EXPECT_EQ(NameKey("  A  B"), "  A  B");
  EXPECT_EQ(NameKey("\x8E\x41"), "\x8E\x61");
}

TEST(Dates, TwoDigitsAndToday) {
  EXPECT_EQ(TwoDigits(""), "");
  EXPECT_EQ(TwoDigits("12"), "12");
  EXPECT_EQ(TwoDigits("1994"), "94");
  EXPECT_EQ(TwoDigits("5"), "05");
  EXPECT_EQ(DateString(1994, 3, 7), "03/07/94");
  EXPECT_EQ(DateString(2000, 1, 1), "01/01/00");
  SimPlatform sim;
  sim.SetWallClock({2026, 12, 31, 23, 59, 59});
  SetPlatform(&sim);
  EXPECT_EQ(TodayString(), "12/31/26");
  sim.DelayMs(1000);
  EXPECT_EQ(TodayString(), "01/01/27");
  SetPlatform(nullptr);
}

TEST(CenterText, PadsOnTheLeftOnly) {
  EXPECT_EQ(CenterText(std::string(20, 'a')), std::string(30, ' ') + std::string(20, 'a'));
  EXPECT_EQ(CenterText(std::string(21, 'a')), std::string(29, ' ') + std::string(21, 'a'));
  EXPECT_EQ(CenterText(std::string(80, 'a')), std::string(80, 'a'));
  EXPECT_EQ(CenterText(""), std::string(40, ' '));
  EXPECT_EQ(IntToText(-7), "-7");
}

}  // namespace
