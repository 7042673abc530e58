// Which of two stored days is the later: a day is new only when it is later, never merely different.
#include "records/day_order.h"

#include <gtest/gtest.h>

namespace {

TEST(DayOrder, OnlyALaterDateIsNew) {
  const struct {
    const char* day;
    const char* last;
    bool later;
  } cases[] = {
      {"12/21/26", "12/20/26", true},
      {"12/20/26", "12/20/26", false},
      {"12/19/26", "12/20/26", false},  // a machine a day behind
      {"01/01/27", "12/31/26", true},   // across a year
      {"02/01/26", "01/31/26", true},
      {"01/01/00", "12/31/99", true},   // the nearer century
      {"12/31/99", "01/01/00", false},
      {"12/20/26", "12/20/93", true},   // a record from the old PC
      {"12/20/26", "Never", true},      // no date yet: a first day
      {"12/20/26", "", true},
      {"12/20/26", "13/01/26", true},   // damaged
      {"12/20/26", "1/2/2026", true},
      {"Never", "12/20/26", false},
      {"12/2x/26", "12/20/26", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DayIsLater(c.day, c.last), c.later) << c.day << " after " << c.last;
}

TEST(DayOrder, TheLaterOfTwoKeepsADate) {
  EXPECT_EQ(LaterDay("12/20/26", "12/21/26"), "12/21/26");
  EXPECT_EQ(LaterDay("12/21/26", "12/20/26"), "12/21/26");
  EXPECT_EQ(LaterDay("Never", "12/20/26"), "12/20/26");
  EXPECT_EQ(LaterDay("12/20/26", "Never"), "12/20/26");
  EXPECT_EQ(LaterDay("Never", ""), "Never");
}

}  // namespace
