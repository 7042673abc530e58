// What one spin costs: the bytes the S command puts on the caller's line (and the seconds they
// take at 2400 and 14400 bit/s) and the CPU of the whole command, the two file writes included.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "door/caller_data.h"
#include "door/ending.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/startup.h"
#include "game/outcomes.h"
#include "game/play_state.h"
#include "game/random.h"
#include "game/record_store.h"
#include "game/reels.h"
#include "game/slot_machine.h"
#include "game/spin.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "records/player_file.h"
#include "tests/support/sim_platform.h"
#include "tests/support/test_visit.h"

namespace {

// A remote caller on the simulated line, in a scratch directory.
class Table {
 public:
  Table() {
    dir_ = std::filesystem::temp_directory_path() / ("vellora-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    SetPlatform(&sim);
    FreshTestVisit();
    TestDoor().caller.CallerName = "Ada Lovelace";
    TestDoor().caller.CallerBaud = 2400;
    TestDoor().caller.ComPort = 1;
    TestDoor().caller.TimeAllowed = 30000;
    SerialOpen(TestDoor(), 1);
    TestDoor().local.SetWindow(1, 1, 80, 23);
    TestVisit().records = GameRecords{};
    TestVisit().notices = SysopNotices{};
    SetDataDir(".");
    TestVisit().play = PlayState{};
    SeedGameRandom(TestVisit().random, 1993);
    KeepFoundPlayer(FindOrCreatePlayer(TestDoor().caller.CallerName), TestVisit().records);
    KeepLoadedGameState(LoadGameState(), TestVisit().records);
    TestVisit().records.Player.Cash = 1e12;
    TestVisit().records.Player.MinutesLeft = 30000;
    TestVisit().play.CurrentBet = 1000;
  }
  ~Table() {
    TestDoor().serial = SerialDriver{};
    SetPlatform(nullptr);
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  SimPlatform sim;

 private:
  std::filesystem::path dir_, previous_;
};

// The S command as the machine runs it, with its field writes. A jackpot waits for a key that no
// one types here; the door then ends that wait, which is counted like any other spin.
void BM_SpinCommand(benchmark::State& state) {
  Table table;
  int64_t bytes = 0, spins = 0;
  for (auto _ : state) {
    table.sim.ClearSent();
    try {
      DrawMachineFields(TestVisit());
      SpinCommand(TestVisit());
    } catch (const ProgramEnd&) {
    }
    bytes += static_cast<int64_t>(table.sim.SentToCaller().size());
    ++spins;
  }
  const double per_spin = static_cast<double>(bytes) / static_cast<double>(spins);
  state.counters["bytes_per_spin"] = per_spin;
  state.counters["s_at_2400"] = per_spin * 10 / 2400;
  state.counters["s_at_14400"] = per_spin * 10 / 14400;
}
BENCHMARK(BM_SpinCommand)->Unit(benchmark::kMicrosecond);

// Only the reels: five blanks, then a losing line or a win's line.
void BM_SpinReels(benchmark::State& state) {
  Table table;
  int64_t bytes = 0, spins = 0;
  int draw = 0;
  for (auto _ : state) {
    table.sim.ClearSent();
    draw = draw % 999 + 1;  // every number but the jackpot's in turn
    TestVisit().play.SpinWon = false;
    BlankReels(TestDoor());
    ApplyDraw(TestVisit(), draw);
    bytes += static_cast<int64_t>(table.sim.SentToCaller().size());
    ++spins;
  }
  state.counters["bytes_per_spin"] = static_cast<double>(bytes) / static_cast<double>(spins);
}
BENCHMARK(BM_SpinReels)->Unit(benchmark::kMicrosecond);

// The odds alone: a draw, its outcome and its line.
void BM_ResolveSpin(benchmark::State& state) {
  std::mt19937 rng(1993);
  for (auto _ : state) {
    const int draw = RandomBelow(rng, kDrawNumbers) + 1;
    const Outcome* outcome = OutcomeOfDraw(draw);
    ReelLine line = outcome ? PickOutcomeReels(*outcome, rng) : PickLosingReels(rng);
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_ResolveSpin);

}  // namespace

BENCHMARK_MAIN();
