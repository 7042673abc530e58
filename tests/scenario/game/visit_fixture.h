// Whole visits on the simulated platform: a board's DOOR.SYS and door.cfg in a temporary
// directory, a fixed seed, RunGame run as main runs it, and the caller's screen read back through
// an independent terminal.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/config.h"
#include "game/play_state.h"
#include "game/random.h"
#include "game/record_store.h"
#include "game/run_game.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state_record.h"
#include "records/hall_of_fame_table.h"
#include "records/high_score_table.h"
#include "records/player_record.h"
#include "tests/support/door_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_visit.h"
#include "tests/support/vterm_screen.h"

struct CallerSpec {
  std::string name = "Ada Lovelace";
  int security = 10;
  int minutes = 60;  // the board's time limit
  bool ansi = true;
};

inline const WallClock kToday{2026, 12, 20, 12, 0, 0};
inline const char* const kTodayText = "12/20/26";
inline const char* const kYesterdayText = "12/19/26";

// The board's files for this caller: DOOR.SYS and door.cfg in `dir`.
inline void WriteBoardFiles(const TempDir& dir, const CallerSpec& c) {
  std::vector<std::string> lines(38);
  lines[0] = "COM1:";
  lines[1] = "2400";
  lines[2] = "8";
  lines[3] = "1";
  lines[9] = c.name;
  lines[10] = "Lovelace Hall";
  lines[11] = "555-0100";
  lines[14] = std::to_string(c.security);
  lines[18] = std::to_string(c.minutes);
  lines[19] = c.ansi ? "GR" : "NG";
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  dir.Write("DOOR.SYS", text);
  dir.Write("door.cfg", "GAP\r\n" + dir.path() + "\r\nThe Velvet Lounge\r\nSam Sysop\r\n0\r\n");
}

// The game's state in memory as a new process has it.
inline void ResetGameMemory() {
  TestVisit().records = GameRecords{};
  TestVisit().notices = SysopNotices{};
  SetDataDir(".");
  TestVisit().play = PlayState{};
  TestVisit().random = GameRandom{};
}

class VisitTest : public ::testing::Test {
 protected:
  TempDir dir;
  DoorHarness door;
  int code = -1;

  void SetUp() override {
    ResetGameMemory();
    door.sim.SetWallClock(kToday);
    Caller(CallerSpec{});
  }

  // Another visit from nothing in the same folder: the board's files stay, the game's go.
  void StartAfresh() {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "DOOR.SYS" && name != "door.cfg") std::filesystem::remove(entry.path());
    }
    ResetGameMemory();
  }

  void Caller(const CallerSpec& c) { WriteBoardFiles(dir, c); }

  // A stored player, record number n (0-based), written into Vellora.Dat.
  void StorePlayer(int16_t n, const std::string& name, double cash, int16_t minutes,
                   const std::string& last_played) {
    PlayerRecord r;
    r.RecordNo = n;
    r.Name = name;
    r.Cash = cash;
    r.MinutesLeft = minutes;
    r.LastPlayed = last_played;
    std::string file = dir.Read("Vellora.Dat");
    file.resize(std::max(file.size(), static_cast<size_t>(n + 1) * kPlayerRecordSize));
    ASSERT_TRUE(EncodePlayerRecord(r, reinterpret_cast<uint8_t*>(&file[n * kPlayerRecordSize])));
    dir.Write("Vellora.Dat", file);
  }

  // Stats.Dat already rolled today, with the given settings.
  void StoreState(GameState s) {
    std::string file(kGameStateSize, '\0');
    ASSERT_TRUE(EncodeGameState(s, reinterpret_cast<uint8_t*>(file.data())));
    dir.Write("Stats.Dat", file);
  }
  static GameState Settings(int32_t bet_limit, int16_t bells_on = 1, double jackpot = 50000) {
    GameState s;
    s.BetLimit = bet_limit;
    s.BellsOn = bells_on;
    s.Jackpot = jackpot;
    s.RandomMaxBet = false;
    s.LastDay = kTodayText;
    return s;
  }

  // Runs the visit with the script given to door.sim beforehand.
  int Visit(uint64_t seed = 7) {
    TestDoor().config.Args = {"door.cfg"};
    TestDoor().config.SeedGiven = true;
    TestDoor().config.Seed = seed;
    code = door.Run([] { RunGame(TestVisit()); });
    return code;
  }

  // The caller types: one event per byte.
  void Types(const std::string& keys, int64_t after_ms = 100) { door.sim.CallerTypes(keys, after_ms); }

  const std::string& Sent() const { return door.sim.SentToCaller(); }
  bool SentHas(const std::string& text) const { return Sent().find(text) != std::string::npos; }

  // The caller's screen as the independent terminal shows it after everything sent up to (not
  // including) the n-th occurrence (1-based) of `marker`, or after everything.
  void ScreenBefore(VtermScreen* vt, const std::string& marker = "", int n = 1) const {
    size_t end = Sent().size();
    if (!marker.empty()) {
      size_t at = std::string::npos, from = 0;
      for (int i = 0; i < n; ++i) {
        at = Sent().find(marker, from);
        if (at == std::string::npos) break;
        from = at + 1;
      }
      EXPECT_NE(at, std::string::npos) << "never sent: " << marker;
      if (at != std::string::npos) end = at;
    }
    vt->Feed(Sent().substr(0, end));
  }

  // The caller's screen just before the screen that first shows `marker` was cleared to be drawn.
  void ScreenBeforeScreenWith(VtermScreen* vt, const std::string& marker) const {
    const size_t at = Sent().find(marker);
    EXPECT_NE(at, std::string::npos) << "never sent: " << marker;
    const size_t clear = at == std::string::npos ? std::string::npos : Sent().rfind("\x1b[2J", at);
    int n = 0;
    for (size_t p = Sent().find("\x1b[2J"); p != std::string::npos && p <= clear; p = Sent().find("\x1b[2J", p + 1)) ++n;
    ScreenBefore(vt, "\x1b[2J", n);
  }

  std::vector<PlayerRecord> StoredPlayers() const {
    const std::string file = dir.Read("Vellora.Dat");
    std::vector<PlayerRecord> out;
    for (size_t at = 0; at + kPlayerRecordSize <= file.size(); at += kPlayerRecordSize)
      out.push_back(DecodePlayerRecord(reinterpret_cast<const uint8_t*>(file.data() + at)));
    return out;
  }
  GameState StoredState() const {
    const std::string file = dir.Read("Stats.Dat");
    EXPECT_GE(file.size(), kGameStateSize);
    if (file.size() < kGameStateSize) return {};
    return DecodeGameState(reinterpret_cast<const uint8_t*>(file.data()));
  }
  HighScoreTable StoredHighScores() const {
    const std::string file = dir.Read("HighScor.Dat");
    EXPECT_EQ(file.size(), kHighScoreTableSize);
    if (file.size() < kHighScoreTableSize) return {};
    return DecodeHighScoreTable(reinterpret_cast<const uint8_t*>(file.data()));
  }
  HallOfFameTable StoredHallOfFame() const {
    const std::string file = dir.Read("Hallfame.Dat");
    EXPECT_EQ(file.size(), kHallOfFameTableSize);
    if (file.size() < kHallOfFameTableSize) return {};
    return DecodeHallOfFameTable(reinterpret_cast<const uint8_t*>(file.data()));
  }
};

// A seed whose first draw after the reseed satisfies `want` (the visit reseeds from the fixed seed
// just before the title, and nothing draws again until the first spin).
template <typename Pred>
uint64_t SeedWhoseFirstDraw(Pred want) {
  for (uint64_t seed = 1; seed < 200000; ++seed) {
    SeedGameRandom(TestVisit().random, seed);
    if (want(RandomBelow(TestVisit().random.engine, 1000) + 1)) return seed;
  }
  ADD_FAILURE() << "no seed found";
  return 1;
}
