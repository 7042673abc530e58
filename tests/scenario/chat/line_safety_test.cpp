// Bytes from the caller are only ever the caller's input: whatever they hold (the terminal bytes
// of F10, Alt+D or F9, or the PC's own 0 + scan code), they never work as the sysop's keys.
#include <gtest/gtest.h>

#include <string>

#include "door/caller_data.h"
#include "door/chat.h"
#include "door/input.h"
#include "door/serial.h"
#include "tests/support/door_harness.h"
#include "tests/support/test_visit.h"

namespace {

// Each with what reaches the game of it: a terminal's key sequence is taken out whole.
const struct {
  std::string bytes, keys;
} kHostile[] = {
    {std::string("\x00\x44", 2), std::string("\x00\x44", 2)},  // F10 as the PC keyboard gives it
    {std::string("\x00\x20", 2), std::string("\x00\x20", 2)},  // Alt+D
    {std::string("\x00\x43", 2), std::string("\x00\x43", 2)},  // F9
    {std::string("\x00\x40", 2), std::string("\x00\x40", 2)},  // F6
    {"\x1b[21~", ""},                                            // F10 from an xterm
    {"\x1b" "d", "\x1b" "d"},                                    // Alt+D as a terminal sends it
    {"\x1b[20~", ""},                                            // F9
    {"\x1bOH", ""},                                              // Home
};

struct Setting {
  const char* name;
  bool keyboard;  // --line=stdio: no local keyboard at all
};

class CallerBytes : public ::testing::TestWithParam<Setting> {};

TEST_P(CallerBytes, ArePlainInputAndNeverSysopKeys) {
  DoorHarness h(38400);
  h.sim.SetHasKeyboard(GetParam().keyboard);
  const int16_t time_allowed = TestDoor().caller.TimeAllowed;
  std::string all;
  for (const auto& k : kHostile) {
    h.sim.CallerBytes(k.bytes);
    all += k.keys;
  }
  std::string got;
  const int code = h.Run([&] {
    while (got.size() < all.size()) got += static_cast<char>(DoorReadKey(TestDoor()));
    DoorReadKey(TestDoor());  // nothing more comes: only the idle limit ends this wait
  });
  EXPECT_EQ(got, all) << "every other byte reaches the game as it came";
  EXPECT_EQ(h.sim.ShellRuns(), 0);
  EXPECT_EQ(h.sim.SentToCaller().find("Chat Mode"), std::string::npos);
  EXPECT_EQ(h.sim.SentToCaller().find("dropped to DOS"), std::string::npos);
  EXPECT_EQ(TestDoor().caller.TimeAllowed, time_allowed);
  EXPECT_FALSE(TestDoor().in_chat);
  EXPECT_EQ(code, 0);
  EXPECT_GE(h.sim.VirtualMs(), 3 * 61000) << "the door ran on until the idle limit, not ended by F9";
  EXPECT_NE(h.LocalText().find("Keyboard input time has expired!"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Lines, CallerBytes,
                         ::testing::Values(Setting{"stdio", false}, Setting{"tty_with_sysop", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
