// The caller's daily minutes: every whole minute played is taken from the record as it completes,
// whichever way the visit ends, and the part of a minute left at the end is not charged.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "door/caller_data.h"
#include "game/record_store.h"
#include "records/data_files.h"
#include "records/player_file.h"
#include "tests/scenario/game/visit_fixture.h"
#include "tests/support/test_visit.h"

namespace {

struct EndingCase {
  const char* name;
  int16_t minutes_before;
  void (*script)(SimPlatform& sim);
  const char* message;  // what the ending says, or "" for none
  int16_t minutes_after;
};

constexpr uint8_t kF7 = 0x41;  // give 5 minutes
constexpr uint8_t kF9 = 0x43;
constexpr uint8_t kF10 = 0x44;

const EndingCase kEndings[] = {
    // A few seconds from start to end, left in order: no whole minute played.
    {"QuitAtOnce", 30, [](SimPlatform& s) { s.CallerTypes(" qQ", 1500); }, "", 30},
    // The sysop's five minutes, then Q: what Your Info shows is what is stored.
    {"GivenFiveThenQuit", 30,
     [](SimPlatform& s) {
       s.CallerTypes(" ");
       s.ExtendedKey(kF7, 1000);
       s.CallerTypes("qQ");
     },
     "", 35},
    // Hung up 150 s in at the main menu: two whole minutes.
    {"HangUp", 30, [](SimPlatform& s) { s.CallerTypes(" "); s.DropCarrier(150000); }, "", 28},
    // Three idle periods of 61 s at the main menu, then the one-second pause: three whole minutes.
    {"IdleLimit", 30, [](SimPlatform& s) { s.CallerTypes(" "); }, "Keyboard input time has expired!", 27},
    // The sysop's F9 at 70 s: one whole minute.
    {"SysopEnds", 30, [](SimPlatform& s) { s.CallerTypes(" "); s.ExtendedKey(kF9, 70000); }, "", 29},
    // F9 inside the sysop's chat, begun at 70 s: the ending leaves from the chat's own loop.
    {"SysopEndsInChat", 30,
     [](SimPlatform& s) {
       s.CallerTypes(" ");
       s.ExtendedKey(kF10, 70000);
       s.ExtendedKey(kF9, 1000);
     },
     "Chat Mode", 29},
    // Three minutes left: the visit ends as the third completes, with none left to store.
    {"TimeRunsOut", 3, [](SimPlatform& s) { s.CallerTypes(" "); }, "Sorry, your time has expired!", 0},
};

class EndingTest : public VisitTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, EveryWholeMinuteIsStored) {
  const EndingCase& c = GetParam();
  StorePlayer(0, "Ada Lovelace", 1000, c.minutes_before, kTodayText);
  c.script(door.sim);
  EXPECT_EQ(Visit(), 0);
  if (*c.message) {
    EXPECT_TRUE(SentHas(c.message)) << c.message;
  }
  const auto players = StoredPlayers();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].MinutesLeft, c.minutes_after);
  EXPECT_EQ(players[0].LastPlayed, kTodayText);
}

INSTANTIATE_TEST_SUITE_P(Visit, EndingTest, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VisitTest, FiveVisitsOfFiveMinutesAndAHalfLeaveFive) {
  for (int visit = 0; visit < 5; ++visit) {
    ResetGameMemory();
    DoorHarness again;
    again.sim.SetWallClock(kToday);
    again.sim.CallerTypes(" ");
    // A redraw each minute keeps the idle limit away; the caller leaves 5 min 30 s in.
    for (int minute = 0; minute < 5; ++minute) again.sim.CallerTypes("?", 60000);
    again.sim.CallerTypes("q", 30000);
    again.sim.CallerTypes("Q");
    TestDoor().config.Args = {"door.cfg"};
    EXPECT_EQ(again.Run([] { RunGame(TestVisit()); }), 0);
    EXPECT_NE(again.sim.SentToCaller().find("Play Vellora"), std::string::npos) << "visit " << visit + 1;
    EXPECT_EQ(StoredPlayers()[0].MinutesLeft, 30 - 5 * (visit + 1)) << "visit " << visit + 1;
  }
}

// What the file holds while the visit goes on, as a node killed outright at that moment leaves it:
// read each time the door sends the caller something.
class RecordWatch {
 public:
  RecordWatch(SimPlatform& sim, const std::string& dir) : sim_(sim), dir_(dir) {
    sim.SetCallerTerminal([this](std::string_view) {
      const std::string file = ReadFile();
      if (file.size() >= kPlayerRecordSize) {
        const PlayerRecord r = DecodePlayerRecord(reinterpret_cast<const uint8_t*>(file.data()));
        seen_.emplace_back(sim_.VirtualMs(), r.MinutesLeft);
      }
      return std::string();
    });
  }
  // The minutes the file held when the door last sent something before `ms` of virtual time.
  int MinutesAt(int64_t ms) const {
    int minutes = -1;
    for (const auto& [at, m] : seen_)
      if (at < ms) minutes = m;
    return minutes;
  }

 private:
  std::string ReadFile() const {
    FILE* f = std::fopen((dir_ + "/Vellora.Dat").c_str(), "rb");
    if (f == nullptr) return {};
    std::string out(kPlayerRecordSize, '\0');
    out.resize(std::fread(out.data(), 1, out.size(), f));
    std::fclose(f);
    return out;
  }
  SimPlatform& sim_;
  std::string dir_;
  std::vector<std::pair<int64_t, int16_t>> seen_;
};

TEST_F(VisitTest, TheRecordHoldsWhatTheCallerIsShownAsEachMinuteCompletes) {
  StorePlayer(0, "Ada Lovelace", 1000, 30, kTodayText);
  RecordWatch watch(door.sim, dir.path());
  door.sim.CallerTypes(" ");
  door.sim.CallerTypes("y", 150000);  // Your Info 2 min 30 s into the visit
  door.sim.CallerTypes(" ");
  door.sim.CallerTypes("qQ");
  EXPECT_EQ(Visit(), 0);
  VtermScreen info;
  ScreenBefore(&info, "\x1b[2J", 4);  // the title, the main menu, Your Info, the main menu again
  EXPECT_EQ(info.RowText(14).substr(32, 3), "28 ") << info.Render();
  EXPECT_EQ(watch.MinutesAt(door.sim.VirtualMs()), 28) << "stored as the second minute completed, before any ending";
  EXPECT_EQ(StoredPlayers()[0].MinutesLeft, 28);
}

// Minutes completed while the sysop chats with the caller are stored as they complete too.
TEST_F(VisitTest, MinutesInTheSysopsChatAreStoredAsTheyComplete) {
  StorePlayer(0, "Ada Lovelace", 1000, 30, kTodayText);
  RecordWatch watch(door.sim, dir.path());
  door.sim.CallerTypes(" ");
  door.sim.ExtendedKey(kF10, 10000);
  door.sim.CallerTypes("x", 125000);  // typed into the chat 2 min 15 s into the visit
  door.sim.Key(27, 5000);             // the sysop's ESC ends the chat
  door.sim.CallerTypes("qQ");
  EXPECT_EQ(Visit(), 0);
  ASSERT_TRUE(SentHas("Chat Mode"));
  EXPECT_EQ(watch.MinutesAt(137000), 28) << "two minutes completed in the chat, stored before it ended";
  EXPECT_EQ(StoredPlayers()[0].MinutesLeft, 28);
}

// Another node of the same caller used the record's minutes meanwhile: this node's limit follows
// what the record has left at its next store, and it overruns the day by at most the minute it is in.
TEST_F(VisitTest, MinutesAnotherNodeUsedEndThisNodesPlay) {
  for (int16_t left : {1, 0}) {
    SCOPED_TRACE(left);
    StartAfresh();
    StorePlayer(0, "Ada Lovelace", 1000, 30, kTodayText);
    DoorHarness node;
    node.sim.SetWallClock(kToday);
    bool used = false;
    const std::string path = dir.path() + "/Vellora.Dat";
    node.sim.SetCallerTerminal([&](std::string_view) {
      if (!used && node.sim.SentToCaller().find("Play Vellora") != std::string::npos) {
        used = true;  // once the main menu is up, the other node stores what it used
        StorePlayer(0, "Ada Lovelace", 1000, left, kTodayText);
      }
      return std::string();
    });
    node.sim.CallerTypes(" ");
    TestDoor().config.Args = {"door.cfg"};
    EXPECT_EQ(node.Run([] { RunGame(TestVisit()); }), 0);
    EXPECT_TRUE(used);
    EXPECT_NE(node.sim.SentToCaller().find("Sorry, your time has expired!"), std::string::npos);
    EXPECT_LT(node.sim.VirtualMs(), 70000) << "ended as its first minute completed";
    EXPECT_EQ(StoredPlayers()[0].MinutesLeft, 0);
  }
}

}  // namespace
