/*
 * Turns stored names, amounts, times and file errors into text for the sysop's commands.
 */
#include "game/sysop_tool_text.h"

#include <ctime>

#include "platform/cp437.h"
#include "platform/log_file.h"
#include "termutil/format.h"

std::string NameUtf8(const std::string& cp437) { return Cp437ToUtf8(cp437); }

std::string PaddedName(const std::string& cp437, size_t width) {
  std::string padded = cp437;
  // Padding comes before conversion because one stored byte may become several in UTF-8, which
  // would upset the count. Longer names are not cut.
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return NameUtf8(padded);
}

// The sign goes before the dollar sign, so MoneyText gets only the magnitude.
std::string Dollars(double amount) { return (amount < 0 ? "-$" : "$") + MoneyText(amount < 0 ? -amount : amount); }

std::string LocalTimeText(int64_t seconds, const char* format) {
  const time_t t = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

std::string ToolToday() {
  const WallClock now = LocalWallClock();
  return DateString(now.year, now.month, now.day);
}

std::string FailureText(const RecordError& error) {
  return "cannot " + error.operation + " " + DisplayName(error.path) + ": " + error.reason;
}
