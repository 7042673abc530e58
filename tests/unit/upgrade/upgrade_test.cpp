// Vellupgrade on a scratch directory: what it leaves behind and what it says.
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "records/game_state_record.h"
#include "tests/support/temp_dir.h"
#include "tools/upgrade/upgrade.h"

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(VELLORA_FIXTURES) + "/records/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class UpgradeTest : public ::testing::Test {
 protected:
  int Run() {
    out.str("");
    err.str("");
    return RunUpgrade(dir.path(), out, err, false);
  }
  GameState Result(const std::string& name = "Stats.Dat") {
    const std::string bytes = dir.Read(name);
    EXPECT_EQ(bytes.size(), kGameStateSize);
    if (bytes.size() < kGameStateSize) return {};
    return DecodeGameState(reinterpret_cast<const uint8_t*>(bytes.data()));
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  std::ostringstream out, err;
};

TEST_F(UpgradeTest, ConvertsAnOldFileAndSaysSo) {
  dir.Write("Stats.Dat", Fixture("stats13.dat"));  // jackpot 1,234,567, bells off
  EXPECT_EQ(Run(), 0);
  const GameState s = Result();
  EXPECT_EQ(s.Jackpot, 1234567);
  EXPECT_EQ(s.BellsOn, 0);
  GameState expected;  // everything else as a new game has it
  expected.Jackpot = 1234567;
  expected.BellsOn = 0;
  EXPECT_EQ(s, expected);
  EXPECT_EQ(Files(), std::vector<std::string>{"Stats.Dat"});
  EXPECT_EQ(out.str(),
            "Vellupgrade v1.4 - converts Stats.Dat of Vellora v1.3 for v1.4\n"
            "Compiled 07/xx/93\n"
            "Reading Stats.Dat\n"
            "Writing Stats.Dat\n"
            "You will now need enter the door and edit the Sysop Settings!\n");
  EXPECT_EQ(err.str(), "");
}

TEST_F(UpgradeTest, ReplacementKeepsThePermissions) {
  const std::string path = dir.Write("Stats.Dat", Fixture("stats13.dat"));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  EXPECT_EQ(Run(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(UpgradeTest, NoFileGivesTheDefaults) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Result(), GameState{});
  EXPECT_EQ(Files(), std::vector<std::string>{"Stats.Dat"});
}

TEST_F(UpgradeTest, LeftoverStats2KeepsItsFields) {
  dir.Write("STATS.DAT", Fixture("stats13.dat"));
  GameState left;
  left.Jackpot = 77;
  left.BellsOn = 1;
  left.SecLevel = 20;
  left.BetLimit = 9000;
  left.RandomMaxBet = false;
  left.LastDay = "06/30/93";
  left.Spare3 = 5;
  uint8_t buf[kGameStateSize];
  ASSERT_TRUE(EncodeGameState(left, buf));
  dir.Write("Stats2.Dat", std::string(reinterpret_cast<const char*>(buf), sizeof buf));
  EXPECT_EQ(Run(), 0);
  GameState expected = left;
  expected.Jackpot = 1234567;
  expected.BellsOn = 0;
  EXPECT_EQ(Result("STATS.DAT"), expected);  // the sysop's spelling is kept
  EXPECT_EQ(Files(), std::vector<std::string>{"STATS.DAT"});
}

TEST_F(UpgradeTest, UpgradedFileIsNotConvertedAgain) {
  dir.Write("Stats.Dat", Fixture("stats46.dat"));
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(dir.Read("Stats.Dat"), Fixture("stats46.dat"));
  EXPECT_NE(out.str().find("already"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("You will now"), std::string::npos);
}

TEST_F(UpgradeTest, TooShortOrUnreadableFileStopsWithTheFileIntact) {
  dir.Write("Stats.Dat", std::string("\x90\x00\x00", 3));
  EXPECT_NE(Run(), 0);
  EXPECT_EQ(dir.Read("Stats.Dat"), std::string("\x90\x00\x00", 3));
  EXPECT_NE(err.str().find("cannot read Stats.Dat: it holds 3 bytes"), std::string::npos) << err.str();
  EXPECT_EQ(Files(), std::vector<std::string>{"Stats.Dat"});

  std::filesystem::remove(dir.path() + "/Stats.Dat");
  std::filesystem::create_directory(dir.path() + "/Stats.Dat");
  EXPECT_NE(Run(), 0);
  EXPECT_NE(err.str().find("cannot open Stats.Dat: Is a directory"), std::string::npos) << err.str();
}

TEST_F(UpgradeTest, FailedWriteLeavesTheOldFile) {
  dir.Write("Stats.Dat", Fixture("stats13.dat"));
  std::filesystem::create_directory(dir.path() + "/Stats2.Dat");  // the new record has nowhere to go
  EXPECT_NE(Run(), 0);
  EXPECT_EQ(dir.Read("Stats.Dat"), Fixture("stats13.dat"));
  EXPECT_NE(err.str().find("Stats2.Dat"), std::string::npos) << err.str();
}

TEST_F(UpgradeTest, InterruptIsIgnoredOnlyWhileItWorks) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  dir.Write("Stats.Dat", Fixture("stats13.dat"));
  // A Ctrl-C arriving during the run is ignored; raise one from the output stream's first write.
  struct RaisingBuf : std::stringbuf {
    int overflow(int c) override {
      if (!raised) {
        raised = true;
        std::raise(SIGINT);
      }
      return std::stringbuf::overflow(c);
    }
    bool raised = false;
  } buf;
  std::ostream raising(&buf);
  EXPECT_EQ(RunUpgrade(dir.path(), raising, err, false), 0);
  EXPECT_TRUE(buf.raised);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  EXPECT_EQ(Result().Jackpot, 1234567);
}

}  // namespace
