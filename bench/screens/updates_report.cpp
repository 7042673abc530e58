// What the updates of play cost on the caller's line, each sent as written (a plain door) and as
// the difference from the caller's screen, side by side from the same seeded spins: a spin's
// reels, one reel frame, the status bar, the fields, a losing and a winning S with its lights,
// a bet change. Seeds 1 and 11-14, 51 spins each, bet 100 from $1,000,000.
#include "bench/screens/updates_report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/screens/fewest_update.h"
#include "door/caller_data.h"
#include "door/caller_screen.h"
#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/startup.h"
#include "game/play_state.h"
#include "game/random.h"
#include "game/record_store.h"
#include "game/slot_machine.h"
#include "game/spin.h"
#include "game/win_lights.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state.h"
#include "records/player_file.h"
#include "screens/screens.h"
#include "termutil/prompts.h"
#include "tests/support/sim_platform.h"
#include "tests/support/test_visit.h"

namespace {

struct Stat {
  int64_t total = 0, count = 0, max = 0;
  void Add(int64_t n) {
    total += n;
    ++count;
    max = std::max(max, n);
  }
  double Mean() const { return count ? static_cast<double>(total) / static_cast<double>(count) : 0; }
};

struct Figures {
  Stat reels, frame, status, fields, lose_s, win_s, lights, bet;
  Stat echo, pause_frame, grey_frame, notice, quit;
  // The same small updates' fewest bytes, by the exhaustive search.
  Stat echo_fewest, pause_fewest, grey_fewest, notice_fewest;
};

// One seeded run of the machine on the simulated line, with updates as differences or not.
Figures Play(int seed, bool differences) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vellora-upd-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  Figures f;
  {
    SimPlatform sim;
    SetPlatform(&sim);
    FreshTestVisit();
    DoorSetDifferenceUpdates(TestDoor(), differences);
    TestDoor().caller.CallerName = "Ada Lovelace";
    TestDoor().caller.CallerBaud = 2400;
    TestDoor().caller.ComPort = 1;
    TestDoor().caller.AnsiEnabled = true;
    TestDoor().caller.TimeAllowed = 30000;
    SerialOpen(TestDoor(), 1);
    DoorCallerScreenLost(TestDoor());
    TestDoor().local.SetWindow(1, 1, 80, 23);
    TestVisit().records = GameRecords{};
    TestVisit().notices = SysopNotices{};
    SetDataDir(".");
    TestVisit().play = PlayState{};
    KeepFoundPlayer(FindOrCreatePlayer(TestDoor().caller.CallerName), TestVisit().records);
    KeepLoadedGameState(LoadGameState(), TestVisit().records);
    TestVisit().records.Player.Cash = 1000000;
    TestVisit().records.Player.MinutesLeft = 30000;
    TestVisit().play.CurrentBet = 100;
    // Stored, not only set: every spin's store reads the record back from the file.
    if (ChangeGameState(TestVisit().records, [](GameState& s) {
          s.BetLimit = 100000;
          return true;
        }).error)
      std::fprintf(stderr, "updates report: Stats.Dat not stored\n");
    SeedGameRandom(TestVisit().random, static_cast<uint64_t>(seed));
    // What a part of play sends; `prompt`: a key is read next, so the cursor goes where it belongs.
    CallerScreen caller;  // what the caller's terminal shows, from every byte sent
    CallerScreen before;  // ... before the last part measured
    auto sent = [&](const std::function<void()>& draw, bool prompt = false) {
      caller.Feed(sim.SentToCaller());
      before = caller;
      sim.ClearSent();
      draw();
      if (prompt)
        DoorPresent(TestDoor());
      else
        DoorPresentForPause(TestDoor());
      return static_cast<int64_t>(sim.SentToCaller().size());
    };
    sent(
        [] {
          DrawSlotMachine(TestDoor());
          DrawStatusBar(TestVisit());
          DrawMachineFields(TestVisit());
        },
        true);
    for (int spin = 0; spin < 51; ++spin) {
      // The S command as the machine runs it, part by part.
      int64_t whole = sent([] {
        Print(TestDoor(), "Spin");
        DoorDelay(TestDoor(), 250);
      });
      sim.ClearSent();
      SpinDraw(TestVisit());
      DoorPresentForPause(TestDoor());
      const std::string reels = sim.SentToCaller();
      const std::vector<size_t> marks = sim.SentAtDelays();
      for (size_t i = 0; i < marks.size(); ++i) f.frame.Add(static_cast<int64_t>(marks[i] - (i ? marks[i - 1] : 0)));
      f.reels.Add(static_cast<int64_t>(reels.size()));
      whole += static_cast<int64_t>(reels.size());
      const int64_t status = sent([] { DrawStatusBar(TestVisit()); });
      f.status.Add(status);
      whole += status;
      if (TestVisit().play.SpinWon && TestVisit().play.LightsAllowed != 0) {
        const int64_t lights = sent([] { WinLights(TestVisit()); });
        f.lights.Add(lights);
        whole += lights;
      }
      TestVisit().play.LightsAllowed = 1;
      // Up to the next prompt: the fields of the next pass.
      const bool won = TestVisit().play.SpinWon;
      const int64_t next_fields = sent([] { DrawMachineFields(TestVisit()); }, true);
      f.fields.Add(next_fields);
      whole += next_fields;
      (won ? f.win_s : f.lose_s).Add(whole);
      if (spin % 10 == 9) {
        // A bet change: the field blanked for entry, "250" typed and echoed, the fields again.
        sim.Keys("250\r", 10);
        f.bet.Add(sent(
            [] {
              ChangeBet(TestVisit());
              DrawMachineFields(TestVisit());
            },
            true));
      }
    }
    // A command's echo in the command field, as each command shows it.
    auto fewest = [&](Stat* into) {
      CallerScreen after = before;
      after.Feed(sim.SentToCaller());
      const int64_t n = FewestUpdateBytes(before, after);
      if (n >= 0) into->Add(n);
    };
    for (const char* name : {"Spin", "Change Bet", "Redraw Screen", "Quit"}) {
      sent([] {
        DoorGotoXY(TestDoor(), 34, 17);
        DoorPresent(TestDoor());
      });
      f.echo.Add(sent([&] { CommandEcho(TestDoor(), name); }));
      fewest(&f.echo_fewest);
    }
    // The animated PAUSE, both kinds: each frame after the first, which draws the prompt.
    for (const bool grey : {false, true}) {
      sim.CallerBytes(" ", 3100);
      sim.ClearSent();
      DoorGotoXY(TestDoor(), 34, 22);
      if (grey)
        GreyPausePrompt(TestDoor());
      else
        PausePrompt(TestDoor());
      const std::vector<size_t> marks = sim.SentAtDelays();
      const std::string prompt = sim.SentToCaller();
      caller.Feed(std::string_view(prompt).substr(0, marks.empty() ? 0 : marks[0]));
      for (size_t i = 1; i < marks.size(); ++i) {
        (grey ? f.grey_frame : f.pause_frame).Add(static_cast<int64_t>(marks[i] - marks[i - 1]));
        CallerScreen next = caller;
        next.Feed(std::string_view(prompt).substr(marks[i - 1], marks[i] - marks[i - 1]));
        const int64_t n = FewestUpdateBytes(caller, next);
        if (n >= 0) (grey ? f.grey_fewest : f.pause_fewest).Add(n);
        caller = next;
      }
      caller.Feed(std::string_view(prompt).substr(marks.empty() ? 0 : marks.back()));
      sim.ClearSent();
    }
    // A message in the machine's message place, and the quit screens drawn over the machine.
    // The message, then after its pause the place blanked again: two updates, each searched.
    f.notice.Add(sent([] { ShowMachineMessage(TestVisit(), "BET FIRST !", 18); }));  // the machine's message width
    {
      const std::string bytes = sim.SentToCaller();
      const size_t mark = sim.SentAtDelays().empty() ? bytes.size() : sim.SentAtDelays()[0];
      CallerScreen shown = before, blanked = before;
      shown.Feed(std::string_view(bytes).substr(0, mark));
      blanked.Feed(bytes);
      const int64_t a = FewestUpdateBytes(before, shown, 20), b = FewestUpdateBytes(shown, blanked, 20);
      const int64_t bells = static_cast<int64_t>(blanked.Bells() - before.Bells());
      if (a >= 0 && b >= 0) f.notice_fewest.Add(a + b + bells);
    }
    sim.CallerBytes(" ", 1000);
    f.quit.Add(sent(
        [] {
          DrawOutOfMoney(TestDoor());
          DrawComeBackTomorrow(TestDoor());
        },
        true));
    TestDoor().serial = SerialDriver{};
    DoorSetDifferenceUpdates(TestDoor(), true);
    SetPlatform(nullptr);
  }
  fs::current_path(previous);
  fs::remove_all(dir);
  return f;
}

void Row(const char* what, const Stat& old_s, const Stat& new_s) {
  std::printf("%-34s %8.1f %8.1f %7lld %7lld %7.2f %7.2f %6.0f%%\n", what, old_s.Mean(), new_s.Mean(),
              static_cast<long long>(old_s.max), static_cast<long long>(new_s.max), old_s.Mean() * 10 / 2400,
              new_s.Mean() * 10 / 2400, old_s.Mean() > 0 ? 100.0 * (1 - new_s.Mean() / old_s.Mean()) : 0.0);
}

}  // namespace

void PrintUpdateReport() {
  Figures olds, news;
  auto merge = [](Stat& into, const Stat& s) {
    into.total += s.total;
    into.count += s.count;
    into.max = std::max(into.max, s.max);
  };
  for (const int seed : {1, 11, 12, 13, 14}) {
    const Figures o = Play(seed, false), n = Play(seed, true);
    for (auto [into, from] : {std::pair{&olds, &o}, std::pair{&news, &n}}) {
      merge(into->reels, from->reels);
      merge(into->frame, from->frame);
      merge(into->status, from->status);
      merge(into->fields, from->fields);
      merge(into->lose_s, from->lose_s);
      merge(into->win_s, from->win_s);
      merge(into->lights, from->lights);
      merge(into->bet, from->bet);
      merge(into->echo, from->echo);
      merge(into->pause_frame, from->pause_frame);
      merge(into->grey_frame, from->grey_frame);
      merge(into->notice, from->notice);
      merge(into->quit, from->quit);
      merge(into->echo_fewest, from->echo_fewest);
      merge(into->pause_fewest, from->pause_fewest);
      merge(into->grey_fewest, from->grey_fewest);
      merge(into->notice_fewest, from->notice_fewest);
    }
  }
  std::printf("updates of play, bytes: as written (old) and as differences (new); seeds 1, 11-14, 51 spins\n");
  std::printf("%-34s %8s %8s %7s %7s %7s %7s %7s\n", "update", "old", "new", "old max", "new max", "s@2400",
              "new s", "saved");
  Row("a spin's reels (10 frames)", olds.reels, news.reels);
  Row("one reel frame", olds.frame, news.frame);
  Row("status bar after a spin", olds.status, news.status);
  Row("bet, cash and command fields", olds.fields, news.fields);
  Row("whole S, losing spin", olds.lose_s, news.lose_s);
  Row("whole S, winning spin with lights", olds.win_s, news.win_s);
  Row("win lights alone", olds.lights, news.lights);
  Row("bet change (B, 250, fields)", olds.bet, news.bet);
  Row("command echo", olds.echo, news.echo);
  Row("PAUSE frame", olds.pause_frame, news.pause_frame);
  Row("grey PAUSE frame", olds.grey_frame, news.grey_frame);
  Row("message (BET FIRST)", olds.notice, news.notice);
  Row("quit screens (out of money, tomorrow)", olds.quit, news.quit);
  std::printf("\nsmall updates, bytes: new beside the fewest an exhaustive search finds (every order of the\n"
              "changed cells, every move and colour change the encoder may use, \"\\e[K\" not tried)\n");
  std::printf("%-34s %8s %8s %7s %7s\n", "update", "new", "fewest", "ratio", "count");
  const auto small = [](const char* what, const Stat& n, const Stat& best) {
    std::printf("%-34s %8.1f %8.1f %7.3f %7lld\n", what, n.Mean(), best.Mean(),
                best.total > 0 ? double(n.total) / double(best.total) : 0.0, static_cast<long long>(best.count));
  };
  small("command echo", news.echo, news.echo_fewest);
  small("PAUSE frame", news.pause_frame, news.pause_fewest);
  small("grey PAUSE frame", news.grey_frame, news.grey_fewest);
  small("message (BET FIRST)", news.notice, news.notice_fewest);
  std::printf("(%lld losing and %lld winning spins)\n\n", static_cast<long long>(news.lose_s.count),
              static_cast<long long>(news.win_s.count));
}
