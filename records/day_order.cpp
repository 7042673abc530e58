#include "records/day_order.h"

#include <optional>

namespace {

struct Day {
  int year;  // two digits, 0-99
  int month;
  int day;
};

std::optional<int> TwoDigits(const std::string& s, size_t at) {
  const char a = s[at], b = s[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
  return (a - '0') * 10 + (b - '0');
}

std::optional<Day> ParseDay(const std::string& s) {
  if (s.size() != 8 || s[2] != '/' || s[5] != '/') return std::nullopt;
  const std::optional<int> m = TwoDigits(s, 0), d = TwoDigits(s, 3), y = TwoDigits(s, 6);
  if (!m || !d || !y || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
  return Day{*y, *m, *d};
}

// Negative, 0 or positive as `a` is before, the same as or after `b`. The years have two digits:
// the nearer century is meant (the 99 of a record from 1999 is before the 26 of 2026, and the 00 of
// 2100 after the 99 of the day before).
int Compare(const Day& a, const Day& b) {
  int years = (a.year - b.year + 100) % 100;  // 0-99
  if (years >= 50) years -= 100;
  if (years != 0) return years;
  if (a.month != b.month) return a.month - b.month;
  return a.day - b.day;
}

}  // namespace

bool DayIsLater(const std::string& day, const std::string& last) {
  const std::optional<Day> d = ParseDay(day);
  if (!d) return false;
  const std::optional<Day> l = ParseDay(last);
  return !l || Compare(*d, *l) > 0;
}

std::string LaterDay(const std::string& a, const std::string& b) { return DayIsLater(b, a) ? b : a; }
