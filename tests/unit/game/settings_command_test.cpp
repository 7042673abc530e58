// `vellora --settings` from the shell: what a sysop sets is what the game uses.
#include "game/settings_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/record_store.h"
#include "platform/files.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state_record.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_visit.h"

namespace {

class SettingsCommand : public ::testing::Test {
 protected:
  TempDir dir;
  std::string out, err;
  SettingsCommand() {
    TestVisit().records = GameRecords{};
    TestVisit().notices = SysopNotices{};
    SetDataDir(dir.path());
  }
  ~SettingsCommand() override {
    TestVisit().records = GameRecords{};
    TestVisit().notices = SysopNotices{};
    SetDataDir(".");
  }
  int Run(const std::vector<std::string>& args) {
    out.clear();
    err.clear();
    return RunSettingsCommand(args, &out, &err);
  }
  GameState Stored() const {
    const std::string bytes = dir.Read("Stats.Dat");
    EXPECT_EQ(bytes.size(), kGameStateSize);
    return bytes.size() < kGameStateSize ? GameState{} : DecodeGameState(reinterpret_cast<const uint8_t*>(bytes.data()));
  }
};

TEST_F(SettingsCommand, ABetLimitTurnsTheDailyDrawOffUnlessItIsAskedFor) {
  const struct {
    std::vector<std::string> args;
    bool random_after;
    bool told;
  } cases[] = {
      {{"betlimit=10000"}, false, true},
      {{"betlimit=10000", "random=on"}, true, false},
      {{"random=on", "betlimit=10000"}, true, false},
      {{"betlimit=10000", "random=off"}, false, false},
      {{"bells=off"}, true, false},  // a new install's draw stays on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args.back() : ""));
    std::filesystem::remove(dir.path() + "/Stats.Dat");  // a new install
    ASSERT_EQ(Run(c.args), 0) << err;
    const GameState s = Stored();
    EXPECT_EQ(s.RandomMaxBet, c.random_after);
    EXPECT_EQ(s.BetLimit, c.args.front() == "bells=off" ? 0 : 10000);
    EXPECT_EQ(out.find("The random daily bet limit is off, so this limit stays") != std::string::npos, c.told) << out;
    EXPECT_NE(out.find(std::string("Random bet limit : ") + (c.random_after ? "on" : "off")), std::string::npos) << out;
  }
}

TEST_F(SettingsCommand, AFileRemovedBetweenTheLookAndTheOpenIsMadeAgain) {
  ASSERT_EQ(Run({"seclevel=40"}), 0) << err;
  // The command looks first (is there anything to show?), then the change looks and opens: the
  // file goes between the change's look and its open, so the open finds nothing and looks again.
  // Another node's removal of the file, right after this process's second look at it.
  FileFaults faults;
  faults.RemoveAfterLook(dir.path() + "/Stats.Dat", 2);
  ASSERT_EQ(Run({"seclevel=50"}), 0) << err;
  EXPECT_EQ(faults.Looks(), 2) << "the change looked once: the removal fell before its open";
  EXPECT_EQ(Stored().SecLevel, 50);
  EXPECT_TRUE(err.empty()) << err;
}

TEST_F(SettingsCommand, ADamagedJackpotIsPutBackToTheStartAndSaidSo) {
  GameState s;
  s.Jackpot = -5000000;
  std::string bytes(kGameStateSize, '\0');
  ASSERT_TRUE(EncodeGameState(s, reinterpret_cast<uint8_t*>(bytes.data())));
  dir.Write("Stats.Dat", bytes);
  ASSERT_EQ(Run({"bells=off"}), 0) << err;
  EXPECT_DOUBLE_EQ(Stored().Jackpot, kDefaultJackpot);
  EXPECT_NE(out.find("no amount play can reach"), std::string::npos) << out;
  ASSERT_EQ(Run({}), 0);
  EXPECT_EQ(out.find("no amount play can reach"), std::string::npos) << "shown, not changed, and now whole";
}

}  // namespace
