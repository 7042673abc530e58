// Which of two days, as the files store them ("MM/DD/YY", TodayString's form), is the later. A day
// is new for the game and for a caller only when it is later than the last one the file saw, never
// merely different: a machine whose clock is a day behind another's, or a few minutes apart around
// midnight, never hands out a second day.
#pragma once

#include <string>

// True when `day` is a date later than `last`; also when `last` is no date at all ("Never", blank,
// damaged), so such a file gets its first day. False when `day` itself is no date.
bool DayIsLater(const std::string& day, const std::string& last);

// The later of two days; a date is preferred to one that is none. For the day a file keeps: what
// another machine stored is never moved back.
std::string LaterDay(const std::string& a, const std::string& b);
