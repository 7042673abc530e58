// What each fixed screen costs on the caller's line: bytes sent, seconds at 2400 and 14400 bit/s
// (ten bits a byte), set beside a plain row-by-row encoding (one full colour change per change of
// attribute, a line end per row) and beside a lower bound that no encoding under the writing rules
// can beat. Also the bytes a spin's reels put on the line. The encoding time itself is measured
// by Google Benchmark.
//
// The lower bound, for the art of a screen: every cell that does not already show its picture
// needs one byte; every colour the art needs, other than the one in force at the start, needs at
// least one colour change, and a change costs at least the shortest sequence that reaches that
// colour; every row boundary between the first and the last row drawn must be crossed downwards
// once, and the only ways down are a line end (at least 22 bytes, the door's two colour changes
// included) or a wrap out of column 80 into column 1 (a byte for each of those two cells that
// would not be written anyway); and the fixed bytes the screen's ending asks for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bench/screens/row_by_row.h"
#include "bench/screens/updates_report.h"
#include "door/caller_data.h"
#include "door/caller_screen.h"
#include "door/output.h"
#include "door/screen_diff.h"
#include "door/serial.h"
#include "door/startup.h"
#include "game/random.h"
#include "game/reels.h"
#include "platform/ansi_interpreter.h"
#include "records/bulletins.h"
#include "screens/screen_art.h"
#include "screens/screens.h"
#include "termutil/prompts.h"
#include "tests/support/sim_platform.h"
#include "tests/support/test_visit.h"

namespace {

struct BenchDoor {
  SimPlatform sim;
  BenchDoor() {
    SetPlatform(&sim);
    FreshTestVisit();
    TestDoor().caller.CallerBaud = 2400;
    TestDoor().caller.ComPort = 1;
    SerialOpen(TestDoor(), 1);
    TestDoor().local.SetWindow(1, 1, 80, 23);
  }
  ~BenchDoor() {
    TestDoor().serial = SerialDriver{};
    SetPlatform(nullptr);
  }
  std::string Sent(const std::function<void(::Door&)>& f) {
    sim.CallerBytes(" ", 100);
    sim.ClearSent();
    f(TestDoor());
    DoorPresent(TestDoor());
    return sim.SentToCaller();
  }
};

struct Measure {
  const char* name;
  void (*draw)(::Door&);
  ScreenId id;
  int prompt = 0;  // 1 PAUSE, 2 grey PAUSE: its bytes are the prompt's, not the screen's
};

const Measure kScreens[] = {
    {"slot machine", DrawSlotMachine, ScreenId::kSlotMachine},
    {"payoff chart", DrawPayoffChart, ScreenId::kPayoffChart, 2},
    {"jackpot", DrawJackpot, ScreenId::kJackpot, 1},
    {"instructions", DrawInstructions, ScreenId::kInstructions, 2},
    {"title banner", DrawTitleBanner, ScreenId::kTitleBanner},
    {"main menu (sysop)", DrawMainMenuSysop, ScreenId::kMainMenuSysop},
    {"main menu (player)", DrawMainMenuPlayer, ScreenId::kMainMenuPlayer},
    {"sysop menu", DrawSysopMenu, ScreenId::kSysopMenu},
    {"setting entry", DrawSettingEntry, ScreenId::kSettingEntry},
    {"hall of fame", DrawHallOfFame, ScreenId::kHallOfFame},
    {"billionaire notice", DrawBillionaireNotice, ScreenId::kBillionaireNotice},
    {"out of time", DrawOutOfTime, ScreenId::kOutOfTime},
    {"out of money", DrawOutOfMoney, ScreenId::kOutOfMoney},
    {"come back tomorrow", DrawComeBackTomorrow, ScreenId::kComeBackTomorrow, 1},
    {"writing bulletins", DrawWritingBulletins, ScreenId::kWritingBulletins},
    {"maximum bet", DrawMaxBetNotice, ScreenId::kMaxBetNotice},
};

int64_t LowerBound(const EncodeSpec& spec) {
  const Canvas& art = *spec.art;
  auto must = [&](int col, int row) {
    const ArtCell& a = art.At(col, row);
    if (!a.painted) return false;
    return row < spec.known_blank_from_row || !CellShows(a, ' ', 0x0F);
  };
  int64_t cells = 0;
  int first_row = 0, last_row = 0;
  std::set<std::pair<uint8_t, uint8_t>> classes;  // (bits cared for, their values)
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      if (!must(col, row)) continue;
      ++cells;
      if (!first_row) first_row = row;
      last_row = row;
      const ArtCell& a = art.At(col, row);
      classes.insert({a.care, static_cast<uint8_t>(a.attr & a.care)});
    }
  // A class that the colour in force at the start already satisfies needs no change; a class
  // that some other needed class also satisfies may share its change, so only classes that no
  // exact colour covers are counted beyond the exact ones.
  int64_t sgr = 0;
  std::set<uint8_t> exact;
  for (const auto& [care, value] : classes)
    if (care == 0xFF) exact.insert(value);
  for (const auto& [care, value] : classes) {
    if (care != 0xFF) {
      bool covered = spec.start_attr >= 0 && ((spec.start_attr & care) == value);
      for (uint8_t e : exact) covered = covered || ((e & care) == value);
      if (covered) continue;
    } else if (spec.start_attr == value) {
      continue;
    }
    size_t best = 99;
    for (int a = 0; a < 256; ++a)
      if ((a & care) == value)
        best = std::min({best, SgrChange(-1, static_cast<uint8_t>(a)).size(), static_cast<size_t>(5)});
    sgr += static_cast<int64_t>(best);
  }
  int64_t down = 0;
  for (int row = std::max(spec.start_row, 1); row < std::max(last_row, spec.end_row); ++row)
    down += std::min<int64_t>(22, (must(80, row) ? 0 : 1) + (must(1, row + 1) ? 0 : 1));
  const int64_t fixed = spec.end == CursorEnd::kText ? 10 : 0;
  return cells + sgr + down + fixed;
}

// The writes of the whole-screen search encoder, sent as written: how screens went out before
// they were drawn as differences.
void SendSearchWrites(const std::vector<ScreenWrite>& writes) {
  for (const ScreenWrite& w : writes) {
    if (w.kind == ScreenWrite::kPrint) Print(TestDoor(), w.text);
    if (w.kind == ScreenWrite::kLine) PrintLine(TestDoor(), w.text);
    if (w.kind == ScreenWrite::kGoto) DoorGotoXY(TestDoor(), w.col, w.row);
  }
}

void PrintReport() {
  BenchDoor door;
  std::printf("full screens from a clear, bytes: old (the search encoder's writes as sent before) and new (the\n"
              "difference from the cleared screen); fewest found = the smaller of the two for each screen\n");
  std::printf("%-20s %7s %7s %7s %7s %7s %7s %7s %7s\n", "screen", "old", "new", "fewest", "old/fw", "new/fw",
              "bound", "s@2400", "plain");
  int64_t total = 0, total_old = 0, total_fewest = 0, total_plain = 0;
  for (const Measure& m : kScreens) {
    std::string prompt;
    if (m.id == ScreenId::kComeBackTomorrow) door.Sent(DrawOutOfTime);
    std::string sent = door.Sent(m.draw);
    if (m.prompt) {
      const EncodeSpec& s = ScreenSpec(m.id);
      prompt = door.Sent([&](::Door&) {
        DoorGotoXY(TestDoor(), s.end_col, s.end_row);
        if (m.prompt == 1)
          PausePrompt(TestDoor());
        else
          GreyPausePrompt(TestDoor());
      });
    }
    // What the screen sends before its PAUSE prompt takes over.
    const int64_t bytes = static_cast<int64_t>(sent.size()) - static_cast<int64_t>(prompt.size());
    if (m.id == ScreenId::kComeBackTomorrow) door.Sent(DrawOutOfTime);
    DoorSetDifferenceUpdates(TestDoor(), false);
    const int64_t old = static_cast<int64_t>(door.Sent([&](::Door&) {
                                                   if (m.id != ScreenId::kComeBackTomorrow) ResetScreen(TestDoor());
                                                   SendSearchWrites(ScreenEncoding(m.id).writes);
                                                 })
                                                 .size());
    DoorSetDifferenceUpdates(TestDoor(), true);
    const EncodeSpec& spec = ScreenSpec(m.id);
    const int64_t fewest = std::min(old, bytes);
    const int64_t bound = LowerBound(spec);
    const int64_t plain = EncodeRowByRow(spec).bytes + (old - ScreenEncoding(m.id).bytes);
    total += bytes;
    total_old += old;
    total_fewest += fewest;
    total_plain += plain;
    std::printf("%-20s %7lld %7lld %7lld %7.3f %7.3f %7lld %7.2f %7lld\n", m.name, (long long)old, (long long)bytes,
                (long long)fewest, double(old) / double(fewest), double(bytes) / double(fewest), (long long)bound,
                bytes * 10 / 2400.0, (long long)plain);
  }
  std::printf("%-20s %7lld %7lld %7lld %7.3f %7.3f %7s %7.2f %7lld\n", "all screens", (long long)total_old,
              (long long)total, (long long)total_fewest, double(total_old) / double(total_fewest),
              double(total) / double(total_fewest), "", total * 10 / 2400.0, (long long)total_plain);

  // A spin's reels: five blank tiles, then five symbols.
  door.Sent(DrawSlotMachine);
  SeedGameRandom(TestVisit().random, 1993);
  const std::string spin = door.Sent([](::Door&) {
    BlankReels(TestDoor());
    for (int reel = 1; reel <= kReelCount; ++reel) DrawRandomSymbol(TestVisit(), reel, 10, 10);
  });
  // The same tiles plainly: a full colour change at every change of attribute along each row.
  int64_t plain_spin = 0;
  SeedGameRandom(TestVisit().random, 1993);
  std::vector<int> symbols(5, kBlankTile);
  for (int reel = 0; reel < kReelCount; ++reel) {
    symbols.push_back(RandomBelow(TestVisit().random.engine, kSymbolCount));
  }
  for (const int symbol : symbols)
    for (int row = 0; row < 7; ++row) {
      int attr = -1;
      plain_spin += 7;  // the cursor move
      for (const TileCell& cell : SymbolRowCells(symbol, row)) {
        if (cell.attr != attr) plain_spin += static_cast<int64_t>(AnsiColorSequence(cell.attr).size());
        attr = cell.attr;
        ++plain_spin;
      }
    }
  std::printf("\nspin reels: %zu bytes (%.2f s at 2400, %.2f s at 14400); plain row by row %lld bytes\n",
              spin.size(), spin.size() * 10 / 2400.0, spin.size() * 10 / 14400.0, (long long)plain_spin);
  std::printf("bulletins: SLOT_TOP.ANS %zu bytes, BILLIONS.ANS %zu bytes (built-in tables)\n",
              TopTenBulletinText(BuiltInHighScores()).size(), BillionsBulletinText(BuiltInHallOfFame()).size());
  std::printf("\n");
}

// A check on the encoder's order: draw one colour of a band of rows in a second pass (the first
// pass skips it, then the cursor goes back up to the band and the second pass draws that colour
// and everything below). Every colour and band of up to 13 rows is tried; this prints how much
// the best of them would save over the encoding sent. Slow; run with --two-pass.
void PrintTwoPassCheck() {
  std::printf("%-20s %7s %9s  %s\n", "screen", "sent", "two-pass", "best split");
  for (int id = 0; id < kScreenCount; ++id) {
    const EncodeSpec& spec = ScreenSpec(static_cast<ScreenId>(id));
    const Canvas& art = *spec.art;
    const int64_t one = ScreenEncoding(static_cast<ScreenId>(id)).bytes;
    std::set<uint8_t> attrs;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        if (art.At(c, r).painted && art.At(c, r).care == kCareAll) attrs.insert(art.At(c, r).attr);
    int64_t best = one;
    std::string how = "none better";
    for (const uint8_t d : attrs)
      for (int ra = spec.start_row; ra <= 24; ++ra)
        for (int rb = ra; rb <= std::min(24, ra + 12); ++rb) {
          Canvas first, second;
          int r0 = 0;
          for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) {
              const ArtCell& a = art.At(c, r);
              if (!a.painted) continue;
              const bool later = (a.care == kCareAll && a.attr == d && r >= ra && r <= rb) || r > rb;
              (later ? second : first).Put(c, r, a.ch, a.attr, a.care);
              if (later && !r0) r0 = r;
            }
          if (r0 != ra) continue;
          EncodeSpec s1 = spec;
          s1.art = &first;
          s1.end = CursorEnd::kAt;
          s1.end_col = 1;
          s1.end_row = ra;
          s1.goto_allowed = false;
          const EncodedScreen e1 = EncodeScreen(s1);
          if (e1.writes.empty()) continue;
          EncodeSpec s2 = spec;
          s2.art = &second;
          s2.start_row = ra;
          s2.start_attr = e1.end_attr;
          s2.known_blank_from_row = rb + 1;  // the band holds the first pass's cells
          const EncodedScreen e2 = EncodeScreen(s2);
          if (e2.writes.empty()) continue;
          if (e1.bytes + e2.bytes < best) {
            best = e1.bytes + e2.bytes;
            char buf[64];
            std::snprintf(buf, sizeof buf, "colour %02X later on rows %d-%d", d, ra, rb);
            how = buf;
          }
        }
    std::printf("%-20s %7lld %9lld  %s (%.1f%%)\n", ScreenName(static_cast<ScreenId>(id)), (long long)one,
                (long long)best, how.c_str(), 100.0 * (one - best) / one);
  }
}

void BM_EncodeScreen(benchmark::State& state) {
  const ScreenId id = static_cast<ScreenId>(state.range(0));
  const EncodeSpec spec = ScreenSpec(id);
  int64_t bytes = 0;
  for (auto _ : state) {
    const EncodedScreen e = EncodeScreen(spec);
    bytes = e.bytes;
    benchmark::DoNotOptimize(e);
  }
  state.SetLabel(ScreenName(id));
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["plain"] = static_cast<double>(EncodeRowByRow(spec).bytes);
  state.counters["bound"] = static_cast<double>(LowerBound(spec));
}
BENCHMARK(BM_EncodeScreen)->DenseRange(0, kScreenCount - 1)->Unit(benchmark::kMillisecond);

// The whole-screen encoder's time per update, on a reel tile (a cherry over whatever the tile
// covers, nothing known beneath it): 0 its seven rows one at a time, as the reels build them; 1
// the whole tile in place on the slot machine, from its top-left cell to the cell after its end.
void BM_EncodeUpdate(benchmark::State& state) {
  Canvas rows[7], tile;
  for (int k = 0; k < 7; ++k) {
    for (int col = 1; col <= 12; ++col) {
      const TileCell cell = SymbolRowCells(Cherry, k)[static_cast<size_t>(col - 1)];
      rows[k].Put(col, 1, cell.ch, cell.attr);
      tile.Put(ReelColumn(1) + col - 1, kReelRow + k, cell.ch, cell.attr);
    }
  }
  std::vector<EncodeSpec> specs;
  if (state.range(0) == 0) {
    for (const Canvas& c : rows) {
      EncodeSpec spec;
      spec.art = &c;
      spec.known_blank_from_row = 26;
      spec.start_attr = -1;
      spec.end = CursorEnd::kAt;
      spec.end_col = 13;
      spec.end_row = 1;
      spec.last_row = 1;
      specs.push_back(spec);
    }
  } else {
    EncodeSpec spec;
    spec.art = &tile;
    spec.known_blank_from_row = 26;
    spec.start_col = ReelColumn(1);
    spec.start_row = kReelRow;
    spec.start_attr = -1;
    spec.end = CursorEnd::kAt;
    spec.end_col = ReelColumn(1) + 12;
    spec.end_row = kReelRow + 6;
    specs.push_back(spec);
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const EncodeSpec& spec : specs) {
      const EncodedScreen e = EncodeScreen(spec);
      bytes += e.bytes;
      benchmark::DoNotOptimize(e);
    }
  }
  state.SetLabel(state.range(0) == 0 ? "reel tile, row by row" : "reel tile in place");
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeUpdate)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// The difference encoder's time per update, from the caller's screen after the slot machine:
// 0 a reel frame (a symbol over the blank tile), 1 the whole jackpot screen over the machine.
void BM_DiffUpdate(benchmark::State& state) {
  auto drawn = [](ScreenId id) {
    CallerScreen s;
    s.Feed("\x1b[0;1;37m\x1b[2J\x1b[H");
    uint8_t attr = 0x0F;
    s.Feed(WritesToBytes(ScreenEncoding(id).writes, &attr));
    return s;
  };
  auto tile = [](CallerScreen s, int symbol) {
    for (int k = 0; k < 7; ++k) {
      s.Feed("\x1b[" + std::to_string(6 + k) + ";5H");
      for (const TileCell& c : SymbolRowCells(symbol, k)) {
        s.Feed(SgrStep(s.AttrInForce(), c.attr));
        s.Feed(static_cast<uint8_t>(c.ch));
      }
    }
    return s;
  };
  const CallerScreen machine = drawn(ScreenId::kSlotMachine);
  const CallerScreen from = state.range(0) == 0 ? tile(machine, kBlankTile) : machine;
  const CallerScreen to = state.range(0) == 0 ? tile(from, Cherry) : drawn(ScreenId::kJackpot);
  size_t bytes = 0;
  for (auto _ : state) {
    const auto frame = NewFrame(from, to, false, true);
    bytes = frame ? frame->bytes.size() : 0;
    benchmark::DoNotOptimize(frame);
  }
  state.SetLabel(state.range(0) == 0 ? "reel frame" : "jackpot over the machine");
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DiffUpdate)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  PrintReport();
  PrintUpdateReport();
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--two-pass") {
      PrintTwoPassCheck();
      return 0;
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
