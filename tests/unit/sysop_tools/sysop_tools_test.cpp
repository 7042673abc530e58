// The sysop's commands on a small player file that holds damaged records: what each prints, and
// what the files hold after.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "game/scores_json.h"
#include "game/sysop_commands.h"
#include "game/sysop_tool_text.h"
#include "records/bulletins.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state_record.h"
#include "records/hall_of_fame_table.h"
#include "records/player_file.h"
#include "records/player_record.h"
#include "records/presence.h"
#include "tests/support/temp_dir.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

PresenceSlot Slot(int node, const std::string& name, int64_t since = 0, int16_t record_no = -1,
                  const std::string& host = "") {
  PresenceSlot s;
  s.Node = node;
  s.Name = name;
  s.Since = since;
  s.RecordNo = record_no;
  s.Host = host;
  return s;
}

std::string Record(int16_t no, const std::string& name, double cash, int16_t minutes, const std::string& date) {
  PlayerRecord r;
  r.RecordNo = no;
  r.Name = name;
  r.Cash = cash;
  r.MinutesLeft = minutes;
  r.LastPlayed = date;
  uint8_t buf[kPlayerRecordSize];
  EXPECT_TRUE(EncodePlayerRecord(r, buf));
  return std::string(reinterpret_cast<const char*>(buf), sizeof buf);
}

// Record 3 is damaged every way a file can be: cash no play reaches, a number that is not its
// place, a date that is none, an ESC in the name.
std::string FixtureFile() {
  std::string damaged = Record(7, "Bad\x1b[2J", 0, 30, "13/45/99");
  const uint8_t huge[6] = {0xFF, 0, 0, 0, 0, 0x7F};  // about 1.7e38 dollars
  damaged.replace(33, 6, reinterpret_cast<const char*>(huge), 6);
  return Record(0, "Jo Player", 1240, 27, "06/01/93") + Record(1, "Red Fox", 500, 30, "Never") + damaged +
         Record(3, "RED FOX", 700, 12, "06/02/93") + Record(4, "Zed \"Q\" \\ \x82", 90, 5, "06/03/93") +
         std::string(10, '\x55');  // a cut-off record at the end
}

class SysopTools : public ::testing::Test {
 protected:
  TempDir dir;
  std::string out, err;
  SysopTools() {
    SetDataDir(dir.path());
    dir.Write("Vellora.Dat", FixtureFile());
  }
  ~SysopTools() override { SetDataDir("."); }
  int Run(const std::string& command, const std::vector<std::string>& args) {
    out.clear();
    err.clear();
    return RunSysopCommand(command, args, &out, &err);
  }
  std::vector<PlayerRecord> Stored() const {
    const std::string bytes = dir.Read("Vellora.Dat");
    std::vector<PlayerRecord> r;
    for (size_t at = 0; at + kPlayerRecordSize <= bytes.size(); at += kPlayerRecordSize)
      r.push_back(DecodePlayerRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    return r;
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
      const size_t nl = text.find('\n', at);
      lines.push_back(text.substr(at, nl - at));
      at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
  }
};

TEST_F(SysopTools, TheListShowsEveryRecordSortedAndTheDamagedAsDamagedChangingNothing) {
  ASSERT_EQ(Run("--players", {}), 0) << err;
  std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 7u) << out;
  EXPECT_EQ(lines[1], "     1  Jo Player                                   $1,240      30  06/01/93");
  EXPECT_NE(lines[2].find("RED FOX"), std::string::npos);
  EXPECT_NE(lines[3].find("Red Fox"), std::string::npos);
  EXPECT_NE(lines[4].find("Zed \"Q\" \\ \xC3\xA9"), std::string::npos) << "code page 437 shown as UTF-8";
  // The ESC is shown as its glyph, never sent to the sysop's terminal.
  EXPECT_EQ(lines[5], "     3  Bad\xE2\x86\x90[2J                                    damaged      30  ?           "
                      "(damaged: cash, number 7, date, name)");
  EXPECT_EQ(lines[6], "5 players, by cash; 10 bytes at the end are no whole record (the game ignores them)");

  ASSERT_EQ(Run("--players", {"--by=name"}), 0) << err;
  lines = Lines(out);
  EXPECT_NE(lines[1].find("Bad"), std::string::npos);
  EXPECT_NE(lines[2].find("Jo Player"), std::string::npos);
  EXPECT_NE(lines[5].find("Zed"), std::string::npos);
  EXPECT_EQ(dir.Read("Vellora.Dat"), FixtureFile());
  EXPECT_FALSE(dir.Exists("HighScor.Dat"));

  EXPECT_EQ(Run("--players", {"--by=age"}), 2);
  EXPECT_NE(err.find("--by=name"), std::string::npos);
}

TEST_F(SysopTools, APlayerIsFoundAsTheGameFindsACallerAndTwoMatchesAreSaid) {
  const struct {
    std::string who;
    int code;
    std::string says;  // in out (code 0) or err
  } cases[] = {
      {"jo player", 1, "no player matches jo player"},  // a lower-case first letter is another name
      {"JO PLAYER", 0, "Cash         : $1,240"},
      {"Red Fox", 1, "2 players match Red Fox: records #2 #4 (give one as #N)"},
      {"#4", 0, "Name         : RED FOX"},
      {"#3", 0, "Cash         : damaged"},
      {"#9", 1, "no player matches #9"},
      {"#x", 2, "#N for record N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    EXPECT_EQ(Run("--player", {c.who}), c.code);
    EXPECT_NE((c.code == 0 ? out : err).find(c.says), std::string::npos) << out << err;
  }
  ASSERT_EQ(Run("--player", {"#3"}), 0);
  EXPECT_NE(out.find("Record       : 3 (the record says 7"), std::string::npos) << out;
  EXPECT_EQ(dir.Read("Vellora.Dat"), FixtureFile());
}

TEST_F(SysopTools, AChangeWritesOnlyItsRecordAndMinutesBecomeToday) {
  // Today's minutes: the stored 27 were an earlier day's, and the day's 30 come at the next visit.
  ASSERT_EQ(Run("--player", {"Jo Player"}), 0);
  EXPECT_NE(out.find("Minutes left : 30 today (27 were left on 06/01/93)"), std::string::npos) << out;
  ASSERT_EQ(Run("--player", {"Jo Player", "cash=+10", "minutes=45"}), 0) << err;
  std::vector<PlayerRecord> after = Stored();
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(after[0].Cash, 1250);
  EXPECT_EQ(after[0].MinutesLeft, 45);
  EXPECT_EQ(after[0].LastPlayed, ToolToday());
  EXPECT_EQ(dir.Read("Vellora.Dat").substr(kPlayerRecordSize), FixtureFile().substr(kPlayerRecordSize));

  // A record last played on another day has the day's 30 to add to.
  ASSERT_EQ(Run("--player", {"#4", "minutes=-10"}), 0) << err;
  EXPECT_EQ(Stored()[3].MinutesLeft, 20);

  // Damaged cash takes an amount, not a change of it; the amount mends the record and its number.
  EXPECT_EQ(Run("--player", {"#3", "cash=+5"}), 1);
  EXPECT_NE(err.find("damaged"), std::string::npos);
  ASSERT_EQ(Run("--player", {"#3", "cash=2000"}), 0) << err;
  after = Stored();
  EXPECT_EQ(after[2].Cash, 2000);
  EXPECT_EQ(after[2].RecordNo, 2);

  const struct {
    std::vector<std::string> args;
    int code;
  } bad[] = {
      {{"Zed", "cash=1000000000"}, 2}, {{"#1", "cash=-"}, 2}, {{"#1", "minutes=10000"}, 2},
      {{"#1", "level=3"}, 2},          {{"#5", "cash=-91"}, 1},  // would go below nothing
      {{"Red Fox", "cash=1"}, 1},      // two records match
  };
  const std::string before = dir.Read("Vellora.Dat");
  for (const auto& c : bad) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(Run("--player", c.args), c.code);
    EXPECT_FALSE(err.empty());
  }
  EXPECT_EQ(dir.Read("Vellora.Dat"), before);
}

TEST_F(SysopTools, AnEditToACallerPlayingNowIsKeptWithWhatTheirNodeStoresNext) {
  // The node found Jo and then won 100 on a spin it has not stored yet.
  GameRecords node;
  KeepFoundPlayer(FindOrCreatePlayer("Jo Player"), node);
  node.Player.Cash += 100;
  node.Player.MinutesLeft = static_cast<int16_t>(node.Player.MinutesLeft - 1);
  ASSERT_EQ(Run("--player", {"Jo Player", "cash=5000", "minutes=+20"}), 0) << err;
  ASSERT_FALSE(StorePlayer(node).error);
  EXPECT_EQ(Stored()[0].Cash, 5100);
  EXPECT_EQ(node.Player.Cash, 5100) << "the node's screen follows";
}

TEST_F(SysopTools, RemovingARecordMovesTheLastIntoItsPlaceAndNeverACallerWhoPlays) {
  ASSERT_EQ(Run("--remove-player", {"Jo Player"}), 0) << err;
  EXPECT_EQ(out, "Removed record 1: Jo Player, $1,240\nRecord 5 moved into its place as record 1\n");
  std::vector<PlayerRecord> after = Stored();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(dir.Read("Vellora.Dat").size(), 4 * kPlayerRecordSize) << "the cut-off bytes went with the last record";
  EXPECT_EQ(after[0].Name, "Zed \"Q\" \\ \x82");
  EXPECT_EQ(after[0].RecordNo, 0);
  EXPECT_EQ(after[1].Name, "Red Fox");

  NodePresence playing;
  PresenceSlot slot;
  slot.Node = 4;
  slot.Name = "RED FOX";
  std::vector<PresenceSlot> vanished;
  ASSERT_FALSE(playing.Enter(slot, &vanished));
  EXPECT_EQ(Run("--remove-player", {"#4"}), 1);
  EXPECT_NE(err.find("playing now on node 4"), std::string::npos) << err;
  EXPECT_EQ(Stored().size(), 4u);
  playing.Leave();
  ASSERT_EQ(Run("--remove-player", {"#4"}), 0) << err;
  EXPECT_EQ(out, "Removed record 4: RED FOX, $700\n");
  EXPECT_EQ(Stored().size(), 3u);
  EXPECT_EQ(Run("--remove-player", {"Nobody"}), 1);
}

TEST_F(SysopTools, WhoIsPlayingComesFromTheLocksAndASilentEndIsReportedOnce) {
  ASSERT_EQ(Run("--who", {}), 0);
  EXPECT_EQ(out, "Nobody is playing\n");
  NodePresence a, b;
  std::vector<PresenceSlot> vanished;
  const PresenceSlot jo = Slot(2, "Jo Player", 1800000000, 0, "bbs1");
  const PresenceSlot fox = Slot(3, "Red Fox", 1800000060, -1, "bbs2");
  ASSERT_FALSE(a.Enter(jo, &vanished));
  ASSERT_FALSE(b.Enter(fox, &vanished));
  EXPECT_TRUE(vanished.empty());
  ASSERT_EQ(Run("--who", {}), 0) << err;
  std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 3u) << out;
  EXPECT_EQ(lines[1], "   2  Jo Player                       " + LocalTimeText(1800000000) + "             $1,240  bbs1");
  EXPECT_NE(lines[2].find("Red Fox"), std::string::npos);  // two records match: the first
  b.Leave();
  ASSERT_EQ(Run("--who", {}), 0);
  EXPECT_EQ(Lines(out).size(), 2u);

  // A node killed outright leaves its slot saying "playing", with no lock on it.
  uint8_t stale[kPresenceSlotSize];
  PresenceSlot killed = Slot(5, "Zed", 1800000100);
  killed.Playing = true;
  EncodePresenceSlot(killed, stale);
  std::string file = dir.Read("Nodes.Dat");
  file.resize(kPresenceHeaderSize + 3 * kPresenceSlotSize, '\0');
  file.replace(kPresenceHeaderSize + 2 * kPresenceSlotSize, kPresenceSlotSize, reinterpret_cast<char*>(stale),
               kPresenceSlotSize);
  dir.Write("Nodes.Dat", file);  // rewritten whole: a's lock is on its descriptor, not the bytes
  ASSERT_EQ(Run("--who", {}), 0);
  EXPECT_EQ(Lines(out).size(), 2u) << "a slot nobody holds is nobody: " << out;
  NodePresence next;
  ASSERT_FALSE(next.Enter(Slot(5, "Red Fox"), &vanished));
  ASSERT_EQ(vanished.size(), 1u);
  EXPECT_EQ(vanished[0].Name, "Zed");
  EXPECT_EQ(vanished[0].Node, 5);
  next.Leave();
  vanished.clear();
  ASSERT_FALSE(next.Enter(Slot(6, "Red Fox"), &vanished));
  EXPECT_TRUE(vanished.empty()) << "reported once";
}

TEST_F(SysopTools, ANewSeasonKeepsACopyAndStartsThePlayersTopTenAndJackpotAfresh) {
  GameState state;
  state.Jackpot = 1234567;
  state.BetLimit = 5000;
  state.RandomMaxBet = false;
  uint8_t state_bytes[kGameStateSize];
  ASSERT_TRUE(EncodeGameState(state, state_bytes));
  dir.Write("Stats.Dat", std::string(reinterpret_cast<char*>(state_bytes), sizeof state_bytes));
  HallOfFameTable club = BuiltInHallOfFame();
  club.Names[0] = "Jo Player";
  uint8_t club_bytes[kHallOfFameTableSize];
  EncodeHallOfFameTable(club, club_bytes);
  dir.Write("Hallfame.Dat", std::string(reinterpret_cast<char*>(club_bytes), sizeof club_bytes));

  {
    NodePresence playing;
    std::vector<PresenceSlot> vanished;
    ASSERT_FALSE(playing.Enter(Slot(1, "Red Fox"), &vanished));
    EXPECT_EQ(Run("--new-season", {}), 1);
    EXPECT_NE(err.find("not while callers play (Red Fox on node 1)"), std::string::npos) << err;
    EXPECT_EQ(dir.Read("Vellora.Dat"), FixtureFile());
  }
  ASSERT_EQ(Run("--new-season", {}), 0) << err;
  std::string backup;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.is_directory() && e.path().filename().string().starts_with("Season-")) backup = e.path().string();
  ASSERT_FALSE(backup.empty());
  EXPECT_NE(out.find(std::filesystem::path(backup).filename().string() + ": Vellora.Dat, Stats.Dat, Hallfame.Dat"),
            std::string::npos)
      << out;
  EXPECT_EQ(ReadAll(backup + "/Vellora.Dat"), FixtureFile());
  EXPECT_EQ(ReadAll(backup + "/Stats.Dat").size(), kGameStateSize);
  EXPECT_EQ(dir.Read("Vellora.Dat"), "");
  const std::string s = dir.Read("Stats.Dat");
  const GameState after = DecodeGameState(reinterpret_cast<const uint8_t*>(s.data()));
  EXPECT_EQ(after.Jackpot, 50000);
  EXPECT_EQ(after.BetLimit, 5000);
  EXPECT_FALSE(after.RandomMaxBet);
  EXPECT_EQ(dir.Read("Hallfame.Dat"), std::string(reinterpret_cast<char*>(club_bytes), sizeof club_bytes));
  EXPECT_EQ(dir.Read("SLOT_TOP.ANS"), TopTenBulletinText(BuiltInHighScores()));

  ASSERT_EQ(Run("--new-season", {"--clear-club"}), 0) << err;
  EXPECT_EQ(DecodeHallOfFameTable(reinterpret_cast<const uint8_t*>(dir.Read("Hallfame.Dat").data())), BuiltInHallOfFame());
  EXPECT_EQ(Run("--new-season", {"--all"}), 2);
}

TEST_F(SysopTools, ANodeThatStartsWhileTheDoorIsShutWaitsUntilItOpens) {
  std::atomic<bool> entered{false};
  std::thread node;
  {
    PresenceGate gate;
    bool closed = false;
    std::vector<PresenceSlot> playing;
    ASSERT_FALSE(gate.Close(&closed, &playing));
    ASSERT_TRUE(closed);
    node = std::thread([&] {
      NodePresence presence;
      std::vector<PresenceSlot> vanished;
      EXPECT_FALSE(presence.Enter(Slot(1, "Jo Player"), &vanished));
      entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(entered) << "a node came in while the door was shut";
  }
  node.join();
  EXPECT_TRUE(entered);
}

TEST_F(SysopTools, TheScoresAsJsonEscapeNamesAndRankAsTheBulletin) {
  NodePresence playing;
  std::vector<PresenceSlot> vanished;
  ASSERT_FALSE(playing.Enter(Slot(7, "Zed \"Q\" \\ \x82", 1800000000, 4),
                             &vanished));
  ASSERT_EQ(Run("--scores-json", {}), 0) << err;
  EXPECT_EQ(out.find("{\"format\":1,\"generated\":\""), 0u) << out;
  EXPECT_NE(out.find(",\"jackpot\":50000,\n\"top_ten\":[\n {\"place\":1,\"name\":\"Jo Player\",\"cash\":1240},\n"
                     " {\"place\":2,\"name\":\"RED FOX\",\"cash\":700},\n {\"place\":3,\"name\":\"Red Fox\",\"cash\":500},\n"
                     " {\"place\":4,\"name\":\"Tarn\",\"cash\":100},\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" {\"place\":5,\"name\":\"Zed \\\"Q\\\" \\\\ \xC3\xA9\",\"cash\":90},\n {\"place\":6,\"name\":\"Brisk\""),
            std::string::npos)
      << "a player whose cash equals a built-in entry's goes above it: " << out;
  EXPECT_NE(out.find("\"club\":[\n {\"entry\":1,\"name\":\"Tarn\",\"date\":\"06/10/93\"},"), std::string::npos);
  EXPECT_NE(out.find("\"playing\":[\n {\"node\":7,\"name\":\"Zed \\\"Q\\\" \\\\ \xC3\xA9\",\"since\":\"" +
                     JsonTime(1800000000) + "\",\"cash\":90}]}\n"),
            std::string::npos)
      << out;
  EXPECT_FALSE(dir.Exists("Stats.Dat"));
  EXPECT_FALSE(dir.Exists("Hallfame.Dat"));
  EXPECT_EQ(JsonString("a\x01"), "\"a\xE2\x98\xBA\"");  // a control byte as its glyph
}

TEST_F(SysopTools, TheBulletinsAreTheGameTablesRebuiltFromTheFiles) {
  ASSERT_EQ(Run("--bulletins", {}), 0) << err;
  HighScoreTable top = BuiltInHighScores();
  InsertHighScore(top, 1240, "Jo Player");
  InsertHighScore(top, 500, "Red Fox");
  InsertHighScore(top, 700, "RED FOX");
  InsertHighScore(top, 90, "Zed \"Q\" \\ \x82");
  EXPECT_EQ(dir.Read("SLOT_TOP.ANS"), TopTenBulletinText(top));
  EXPECT_EQ(dir.Read("BILLIONS.ANS"), BillionsBulletinText(BuiltInHallOfFame()));
  EXPECT_EQ(Run("--bulletins", {"now"}), 2);
}

}  // namespace
