// What a caller at 2400 bit/s waits for: a seeded visit of ten spins, played on the simulated
// platform in virtual time over a line that carries 240 bytes a second and holds 4 KB not yet
// carried (a UART's ring). The caller answers each prompt as soon as what the door had sent by
// then has reached them. Side by side in one run:
//   blocking  every flush waits until the line took everything (the driver before its queue);
//   queue     the driver's queue, drained in the door's waits.
// Reported: the caller's wait (the visit's length; the caller thinks for no time), the line's
// share of it (every byte sent, at 240 a second), how long after a key the next screen starts
// (the wait behind frames of an animation the line could not carry), and the bytes sent.
// Then, old and new side by side, the same through a line that holds 4 KB beyond the door's
// socket (a relay, a modem) at 2400 and 1200 bit/s: the visit, and a key at the PAUSE prompt.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/caller_data.h"
#include "door/config.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/startup.h"
#include "door/wait.h"
#include "game/play_state.h"
#include "game/random.h"
#include "game/record_store.h"
#include "game/run_game.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "termutil/prompts.h"
#include "tests/support/sim_platform.h"
#include "tests/support/test_visit.h"

namespace {

constexpr int32_t kLineBytesPerSecond = 240;
constexpr size_t kRing = 4096;

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct VisitFigures {
  double wait_s = 0;       // first byte sent to the last one carried
  double line_s = 0;       // every byte sent, at the line's rate
  double next_mean_s = 0;  // after a key, until the next screen starts (keys that lead to one)
  double next_max_s = 0;
  double bytes = 0;
  bool ok = false;
};

size_t DoorQueued() { return SerialQueuedBytes(TestDoor()); }

// A line of `bps` bytes a second with a 4 KB ring; `hidden`: the ring is beyond the door's socket
// (a board's relay, a modem), which then looks empty; `model`: the door models the caller's end at
// the drop file's rate (off: its own socket alone paces it, as before the model).
struct LineCase {
  int32_t bps = kLineBytesPerSecond;
  bool hidden = false;
  bool model = true;
};

VisitFigures PlayVisit(size_t queue_bound, const LineCase& line = {}) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vellora-visit-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::vector<std::string> lines(38);
  lines[0] = "COM1:";
  lines[1] = std::to_string(line.bps * 10);
  lines[2] = "8";
  lines[3] = "1";
  lines[9] = "Ada Lovelace";
  lines[10] = "Lovelace Hall";
  lines[14] = "10";
  lines[18] = "60";
  lines[19] = "GR";
  std::string door_sys;
  for (const std::string& l : lines) door_sys += l + "\r\n";
  WriteFile(dir / "DOOR.SYS", door_sys);
  WriteFile(dir / "door.cfg", "GAP\r\n" + dir.string() + "\r\nThe Velvet Lounge\r\nSam Sysop\r\n0\r\n");

  SimPlatform sim;
  sim.SetWallClock(WallClock{2026, 12, 20, 12, 0, 0});
  sim.SetLinePace(line.bps, kRing);
  sim.SetLineHidesBacklog(line.hidden);
  sim.SetCallerReadsFirst(DoorQueued);
  SetPlatform(&sim);
  FreshTestVisit();
  SerialSetLineModel(TestDoor(), line.model);
  TestVisit().records = GameRecords{};
  TestVisit().notices = SysopNotices{};
  SetDataDir(".");
  TestVisit().play = PlayState{};
  TestVisit().random = GameRandom{};
  SerialSetQueueBound(TestDoor(), queue_bound);
  // The title's pause; instructions, payoff chart, the caller's info, high scores and the hall
  // of fame, each ended at its pause; the machine, the maximum-bet notice, a bet, ten spins;
  // the end-of-play menu: high scores again, the caller's info, quit.
  const auto keys = [&](const std::string& k) { sim.CallerTypes(k, 0); };
  keys(" ");
  keys("I C Y H  ");
  keys("P B100\r");
  keys("SSSSSSSSSS");
  keys("Q");
  keys("H  Y Q");
  TestDoor().config.Args = {"door.cfg"};
  TestDoor().config.SeedGiven = true;
  TestDoor().config.Seed = 7;
  const int code = RunDoorProgram(TestDoor(), [] { RunGame(TestVisit()); });

  VisitFigures f;
  const std::string& sent = sim.SentToCaller();
  f.ok = code == 0 && sim.ScriptDone() && sent.find("time has expired") == std::string::npos &&
         sent.find("Thanks for playing") != std::string::npos;
  f.bytes = static_cast<double>(sent.size());
  f.wait_s = sim.ArrivalMs(sent.size()) / 1000.0;
  f.line_s = f.bytes / line.bps;
  const auto& answers = sim.CallerAnswers();
  int counted = 0;
  for (size_t i = 0; i < answers.size(); ++i) {
    const size_t until = i + 1 < answers.size() ? answers[i + 1].mark : sent.size();
    const size_t clear = sent.find("\x1b[2J", answers[i].mark);
    if (clear == std::string::npos || clear >= until) continue;
    const double s = (sim.ArrivalMs(clear + 1) - static_cast<double>(answers[i].sent_ms)) / 1000.0;
    f.next_mean_s += s;
    f.next_max_s = std::max(f.next_max_s, s);
    ++counted;
  }
  if (counted > 0) f.next_mean_s /= counted;

  SerialSetQueueBound(TestDoor(), SIZE_MAX);
  TestDoor().serial = SerialDriver{};
  SetPlatform(nullptr);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
  return f;
}

void Report(benchmark::State& state, size_t queue_bound, const LineCase& line = {}) {
  VisitFigures f;
  for (auto _ : state) f = PlayVisit(queue_bound, line);
  if (!f.ok) state.SkipWithError("the scripted visit did not run to its end");
  state.counters["wait_s"] = f.wait_s;
  state.counters["line_s"] = f.line_s;
  state.counters["wait_per_line"] = f.line_s > 0 ? f.wait_s / f.line_s : 0;
  state.counters["next_screen_mean_s"] = f.next_mean_s;
  state.counters["next_screen_max_s"] = f.next_max_s;
  state.counters["bytes"] = f.bytes;
}

void BM_TenSpinVisitAt2400_Blocking(benchmark::State& state) { Report(state, 0); }
void BM_TenSpinVisitAt2400_Queue(benchmark::State& state) { Report(state, SIZE_MAX); }
BENCHMARK(BM_TenSpinVisitAt2400_Blocking)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TenSpinVisitAt2400_Queue)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same visit through a line that holds 4 KB beyond the door's socket, at 2400 and 1200 bit/s:
// old, the door's own socket alone paces it; new, the caller's end modelled at the drop file's
// rate. wait_per_line is the caller's wait over the fewest (every byte at the line's rate).
void BM_TenSpinVisitRelay_2400_Old(benchmark::State& state) { Report(state, SIZE_MAX, {240, true, false}); }
void BM_TenSpinVisitRelay_2400_New(benchmark::State& state) { Report(state, SIZE_MAX, {240, true, true}); }
void BM_TenSpinVisitRelay_1200_Old(benchmark::State& state) { Report(state, SIZE_MAX, {120, true, false}); }
void BM_TenSpinVisitRelay_1200_New(benchmark::State& state) { Report(state, SIZE_MAX, {120, true, true}); }
BENCHMARK(BM_TenSpinVisitRelay_2400_Old)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TenSpinVisitRelay_2400_New)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TenSpinVisitRelay_1200_Old)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TenSpinVisitRelay_1200_New)->Unit(benchmark::kMillisecond)->Iterations(1);

// A key at the animated PAUSE prompt (the game's own) through such a line: the caller presses it
// as soon as the screen and the prompt have reached them; measured from the key to the next
// screen's first byte on the caller's side, and the bytes that reached the caller after the key
// before it (old frames). `bps` 0: a fast line.
double PausePromptKeyToNextScreen(const LineCase& line, int* old_bytes) {
  SimPlatform sim;
  if (line.bps > 0) sim.SetLinePace(line.bps, kRing);
  sim.SetLineHidesBacklog(line.hidden);
  sim.SetCallerReadsFirst(DoorQueued);
  SetPlatform(&sim);
  FreshTestVisit();
  SerialSetLineModel(TestDoor(), line.model);
  TestDoor().caller.CallerBaud = line.bps > 0 ? line.bps * 10 : 38400;
  TestDoor().caller.ComPort = 1;
  TestDoor().caller.TimeAllowed = 60;
  TestDoor().caller.AnsiEnabled = true;
  SerialOpen(TestDoor(), 1);
  SerialSetParams(TestDoor(), TestDoor().caller.CallerBaud, 8, 0, 1);
  TestDoor().local.SetWindow(1, 1, 80, 23);
  DoorStartClock(TestDoor());
  sim.CallerBytes("k", 0);
  size_t before_prompt = 0;
  try {
    DoorClearScreen(TestDoor());
    DoorWrite(TestDoor(), std::string(2000, 's'));
    DoorGotoXY(TestDoor(), 34, 22);
    before_prompt = SerialQueuedTotal(TestDoor());
    PausePrompt(TestDoor());
    DoorClearScreen(TestDoor());
    DoorWrite(TestDoor(), "NEXT");
    DoorPresent(TestDoor());
    DoorCloseLine(TestDoor());
  } catch (const ProgramEnd&) {
  }
  const std::string& sent = sim.SentToCaller();
  const size_t next = sent.find("NEXT");
  // Old bytes: what reached the caller after the key and before the next screen.
  *old_bytes = 0;
  if (next != std::string::npos && !sim.CallerAnswers().empty()) {
    const double key_ms = static_cast<double>(sim.CallerAnswers().front().sent_ms);
    size_t lo = 0, hi = next;  // the first byte that arrives after the key
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (sim.ArrivalMs(mid + 1) <= key_ms) lo = mid + 1; else hi = mid;
    }
    *old_bytes = static_cast<int>(next - std::min(next, std::max(lo, before_prompt)));
  }
  double ms = -1;
  if (next != std::string::npos && !sim.CallerAnswers().empty())
    ms = sim.ArrivalMs(next + 1) - static_cast<double>(sim.CallerAnswers().front().sent_ms);
  TestDoor().serial = SerialDriver{};
  SetPlatform(nullptr);
  return ms / 1000.0;
}

void ReportPrompt(benchmark::State& state, const LineCase& line) {
  double s = -1;
  int old_bytes = 0;
  for (auto _ : state) s = PausePromptKeyToNextScreen(line, &old_bytes);
  if (s < 0) state.SkipWithError("the next screen never came");
  state.counters["key_to_next_screen_s"] = s;
  state.counters["old_bytes_after_key"] = old_bytes;
}

void BM_PromptKey_FastLine(benchmark::State& state) { ReportPrompt(state, {0, false, true}); }
void BM_PromptKeyRelay_2400_Old(benchmark::State& state) { ReportPrompt(state, {240, true, false}); }
void BM_PromptKeyRelay_2400_New(benchmark::State& state) { ReportPrompt(state, {240, true, true}); }
void BM_PromptKeyRelay_1200_Old(benchmark::State& state) { ReportPrompt(state, {120, true, false}); }
void BM_PromptKeyRelay_1200_New(benchmark::State& state) { ReportPrompt(state, {120, true, true}); }
BENCHMARK(BM_PromptKey_FastLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PromptKeyRelay_2400_Old)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PromptKeyRelay_2400_New)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PromptKeyRelay_1200_Old)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PromptKeyRelay_1200_New)->Unit(benchmark::kMillisecond)->Iterations(1);

// One animated pause at 2400 bit/s (4 KB ring): a screen, then frames of the pause's animation
// (43 bytes each, as the prompt sends them today) every 100 ms while the caller reads; the
// caller's key as soon as the screen and the prompt have reached them; then the next screen.
// Measured: from the key to the next screen's first byte on the caller's side.
//   blocking  every frame sent, every flush waits for the line;
//   skipping  a frame sent only when the queue can carry it before the next (SerialQueuedMs).
double PauseKeyToNextScreen(bool skipping, int* frames_sent) {
  SimPlatform sim;
  sim.SetLinePace(kLineBytesPerSecond, kRing);
  sim.SetCallerReadsFirst(DoorQueued);
  SetPlatform(&sim);
  FreshTestVisit();
  TestDoor().caller.CallerBaud = 2400;
  TestDoor().caller.ComPort = 1;
  TestDoor().caller.TimeAllowed = 60;
  SerialOpen(TestDoor(), 1);
  SerialSetParams(TestDoor(), 2400, 8, 0, 1);
  SerialSetQueueBound(TestDoor(), skipping ? SIZE_MAX : 0);
  TestDoor().local.SetWindow(1, 1, 80, 23);
  DoorStartClock(TestDoor());
  sim.CallerBytes("k", 0);
  const std::string frame = "\x1b[22;38H\x1b[0;1;34;40mp\x1b[0;34;40mAUSE\x1b[0;34;40m\x1b[0;34;40m";  // 43 bytes
  *frames_sent = 0;
  try {
    DoorWrite(TestDoor(), "\x1b[2J" + std::string(2000, 's'));
    DoorPresent(TestDoor());
    for (int i = 1;; ++i) {
      if (!skipping || SerialQueuedMs(TestDoor()) < 100) {
        DoorWrite(TestDoor(), frame);
        ++*frames_sent;
      }
      DoorDelay(TestDoor(), 100);
      if (i % 8 == 0 && DoorKeyPressed(TestDoor())) break;
    }
    DoorReadKey(TestDoor());
    DoorWrite(TestDoor(), "\x1b[2JNEXT");
    DoorPresent(TestDoor());
    DoorCloseLine(TestDoor());
  } catch (const ProgramEnd&) {
  }
  const std::string& sent = sim.SentToCaller();
  const size_t next = sent.find("NEXT");
  double ms = -1;
  if (next != std::string::npos && !sim.CallerAnswers().empty())
    ms = sim.ArrivalMs(next + 1) - static_cast<double>(sim.CallerAnswers().front().sent_ms);
  SerialSetQueueBound(TestDoor(), SIZE_MAX);
  TestDoor().serial = SerialDriver{};
  SetPlatform(nullptr);
  return ms / 1000.0;
}

void ReportPause(benchmark::State& state, bool skipping) {
  double s = -1;
  int frames = 0;
  for (auto _ : state) s = PauseKeyToNextScreen(skipping, &frames);
  if (s < 0) state.SkipWithError("the next screen never came");
  state.counters["key_to_next_screen_s"] = s;
  state.counters["frames_sent"] = frames;
}

void BM_PauseKeyAt2400_Blocking(benchmark::State& state) { ReportPause(state, false); }
void BM_PauseKeyAt2400_Skipping(benchmark::State& state) { ReportPause(state, true); }
BENCHMARK(BM_PauseKeyAt2400_Blocking)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PauseKeyAt2400_Skipping)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
