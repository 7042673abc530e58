// The sysop's two entries on the setting-entry screen: where the question and the answer go, the
// notice for a bet limit over a million, and which answers change the setting.
#include "game/sysop_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "door/caller_data.h"
#include "door/ending.h"
#include "door/output.h"
#include "game/record_store.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "screens/screens.h"
#include "tests/support/ansi_sys_screen.h"
#include "tests/support/door_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_visit.h"

namespace {

class SysopEntryTest : public ::testing::Test {
 protected:
  TempDir dir;
  DoorHarness door{2400};

  void SetUp() override {
    TestVisit().records = GameRecords{};
    TestVisit().notices = SysopNotices{};
    SetDataDir(dir.path());
    TestVisit().records.State.BetLimit = 1000;
    TestVisit().records.State.SecLevel = 10;
  }
  void TearDown() override {
    TestVisit().records = GameRecords{};
    TestVisit().notices = SysopNotices{};
    SetDataDir(".");
  }

  // Runs an entry with the caller's answer typed at once; false when it is still waiting after it.
  bool Answer(void (*entry)(Visit&), const std::string& typed) {
    door.sim.CallerTypes(typed, 0);
    DrawSettingEntry(TestDoor());
    try {
      entry(TestVisit());
    } catch (const ProgramEnd&) {
      return false;
    }
    DoorPresent(TestDoor());
    return true;
  }

  std::string LocalText(int col, int row, int len) {
    std::string s;
    for (int i = 0; i < len; ++i) s += static_cast<char>(TestDoor().local.At(col + i, row).ch);
    return s;
  }
};

TEST_F(SysopEntryTest, BetLimitQuestionIsCentredOnRowSevenAndTheAnswerGoesAtColumn36) {
  ASSERT_TRUE(Answer(BetLimitEntry, "250\r"));
  const std::string q = "Enter new Betting Limit, current = 1,000";
  const int col = 40 - static_cast<int>(q.size()) / 2;
  EXPECT_EQ(LocalText(col, 7, static_cast<int>(q.size())), q);
  EXPECT_EQ(TestDoor().local.At(col, 7).attr, 0x7F) << "white on light grey";
  EXPECT_EQ(LocalText(36, 9, 3), "250");
  EXPECT_EQ(TestDoor().local.At(36, 9).attr, 0x7F);
  EXPECT_EQ(TestVisit().records.State.BetLimit, 250);
}

TEST_F(SysopEntryTest, OverAMillionShowsTheNoticeInTheAnswerPlaceForTwoAndAHalfSeconds) {
  std::string history = door.sim.SentToCaller();
  for (int bells : {1, 0}) {
    TestVisit().records.State.BellsOn = static_cast<int16_t>(bells);
    SetBellsFlag(TestVisit().records);
    history += door.sim.SentToCaller();
    door.sim.ClearSent();
    const int64_t before = door.sim.VirtualMs();
    ASSERT_TRUE(Answer(BetLimitEntry, "1000001\r7\r"));
    EXPECT_EQ(door.sim.VirtualMs() - before, 2500) << "the keys were there at once";
    const std::string sent = door.sim.SentToCaller();
    ASSERT_EQ(door.sim.SentAtDelays().size(), 1u);
    const size_t notice = door.sim.SentAtDelays()[0];
    // During the pause the answer's place shows the notice alone, the bells rung with it; then
    // the place is blank again for the next answer, the question unchanged above it.
    AnsiSysScreen t;
    t.Feed(history);
    const int bells_before = t.Bells();
    t.Feed(sent.substr(0, notice));
    std::string shown;
    for (int col = 36; col < 36 + 23; ++col) shown += static_cast<char>(t.At(col, 9).ch);
    EXPECT_EQ(shown, "MAX BET = $1,000,000!  ") << bells;
    EXPECT_EQ(t.Bells() - bells_before, bells ? 6 : 0);
    t.Feed(sent.substr(notice));
    shown.clear();
    for (int col = 36; col < 36 + 23; ++col) shown += static_cast<char>(t.At(col, 9).ch);
    EXPECT_EQ(shown, "7" + std::string(22, ' '));
    shown.clear();
    const std::string q = "Enter new Betting Limit, current = 1,000";
    for (int col = 40 - static_cast<int>(q.size()) / 2; shown.size() < q.size(); ++col)
      shown += static_cast<char>(t.At(col, 7).ch);
    EXPECT_EQ(shown, q);
    history += sent;
    EXPECT_EQ(TestVisit().records.State.BetLimit, 7);
    TestVisit().records.State.BetLimit = 1000;
  }
}

TEST_F(SysopEntryTest, BetLimitEntryHasNoWayOutButAValueFromOneToAMillion) {
  // Nothing, 0, a negative number and text are all asked again; the wait for more ends the door.
  EXPECT_FALSE(Answer(BetLimitEntry, "\r0\r-5\rabc\r"));
  EXPECT_EQ(TestVisit().records.State.BetLimit, 1000);
  ASSERT_TRUE(Answer(BetLimitEntry, "1000000\r"));
  EXPECT_EQ(TestVisit().records.State.BetLimit, 1000000);
}

TEST_F(SysopEntryTest, SecLevelTakesTheLeadingNumberOfAtMostFourCharacters) {
  const struct {
    const char* typed;
    int16_t level;
  } cases[] = {
      {"\r", 10}, {"0\r", 10}, {"-5\r", 10}, {"12ab\r", 12}, {"12345\r", 1234}, {"9999\r", 9999},
  };
  for (const auto& c : cases) {
    TestVisit().records.State.SecLevel = 10;
    ASSERT_TRUE(Answer(SecLevelEntry, c.typed)) << c.typed;
    EXPECT_EQ(TestVisit().records.State.SecLevel, c.level) << c.typed;
  }
  const std::string q = "Enter new SevLevel, current = 10";
  EXPECT_EQ(LocalText(40 - static_cast<int>(q.size()) / 2, 7, static_cast<int>(q.size())), q);
}

}  // namespace
