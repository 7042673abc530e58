// The status rows as a view: computed from the caller given and the minutes on, nothing else.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/caller_data.h"
#include "door/status_line.h"

namespace {

// The texts of one row, joined as they stand from column 1 (blanks between).
std::string Row(const std::vector<StatusText>& view, int row) {
  std::string line(80, ' ');
  for (const StatusText& t : view)
    if (t.row == row) line.replace(static_cast<size_t>(t.col - 1), t.text.size(), t.text);
  return line.substr(0, 80);
}

TEST(StatusLineView, ShowsTheCallerGivenAtTheMinutesGiven) {
  CallerData caller;
  caller.CallerName = "Tess Tester";
  caller.SecurityLevel = 25;
  caller.TimeAllowed = 30;
  struct Case {
    int32_t baud;
    int minutes;
    const char* rate;
    int rate_col;
    const char* on;
    const char* left;
  } const cases[] = {
      {0, 0, "(LOCAL)", 52, "Time On  :   0", "Time Left : 30"},
      {38400, 7, "(38400)", 52, "Time On  :   7", "Time Left : 23"},
      {2400, 45, "(2400)", 52, "Time On  :  45", "Time Left :-15"},
  };
  for (const Case& c : cases) {
    caller.CallerBaud = c.baud;
    const std::vector<StatusText> view = StatusLineView(caller, c.minutes, false);
    const std::string row1 = Row(view, 1), row2 = Row(view, 2);
    EXPECT_EQ(row1.substr(1, 11), "Tess Tester") << c.baud;
    EXPECT_EQ(row1.substr(65, 14), c.on) << c.minutes;
    EXPECT_EQ(row2.substr(1, 18), "Security Level: 25");
    EXPECT_EQ(row2.substr(static_cast<size_t>(c.rate_col) - 1, std::string(c.rate).size()), c.rate) << row2;
    EXPECT_EQ(row2.substr(65, 14), c.left) << c.minutes;
  }
}

TEST(StatusLineView, ALongNameStopsBeforeTheTimes) {
  CallerData caller;
  caller.CallerName = std::string(100, 'N');
  const std::string row1 = Row(StatusLineView(caller, 0, false), 1);
  EXPECT_EQ(row1.find_last_of('N'), 63u);
  EXPECT_EQ(row1.substr(65, 9), "Time On  ");
}

TEST(StatusLineView, TheHelpPageListsTheSysopsKeysWhateverTheCaller) {
  CallerData caller;
  caller.CallerName = "Tess Tester";
  const std::vector<StatusText> view = StatusLineView(caller, 5, true);
  const std::string rows = Row(view, 1) + Row(view, 2);
  for (const char* key : {"[F6] Take 5 Minutes", "[F7] Give 5 Minutes", "[F9] Quit Door", "[F10] Chat Mode",
                          "[ALT]+[D] Drop To DOS"})
    EXPECT_NE(rows.find(key), std::string::npos) << key;
  EXPECT_EQ(rows.find("Tess"), std::string::npos);
  EXPECT_EQ(Row(view, 2).substr(64, 14), "Charset: CP437");
  caller.Charset = CallerCharset::kUtf8;
  EXPECT_EQ(Row(StatusLineView(caller, 5, true), 2).substr(64, 14), "Charset: UTF-8");
}

}  // namespace
