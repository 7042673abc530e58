// The sysop's display: time and bytes to draw a whole picture, and a picture where one status
// line number changed (what a waiting door redraws once a minute).
#include <benchmark/benchmark.h>

#include "platform/linux_display.h"

namespace {

CellGrid BusyGrid() {
  CellGrid g{};
  uint32_t seed = 42;
  for (auto& c : g) {
    seed = seed * 1103515245u + 12345u;
    // Mostly box drawing and text in a handful of colours, as the door's screens are.
    c.ch = static_cast<uint8_t>((seed >> 16) % 3 == 0 ? 0xB0 + (seed >> 20) % 0x2A : 'a' + (seed >> 20) % 26);
    c.attr = static_cast<uint8_t>(((seed >> 24) % 4) ? 0x1F : 0x0E);
  }
  return g;
}

void FullPicture(benchmark::State& state) {
  TerminalRenderer r(TermCaps{}, true);
  const CellGrid g = BusyGrid();
  size_t bytes = 0;
  for (auto _ : state) {
    r.Invalidate();
    const std::string out = r.Frame(g, 1, 1, true, 0, 80, 25);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}

void OneNumberChanged(benchmark::State& state) {
  TerminalRenderer r(TermCaps{}, true);
  CellGrid a = BusyGrid(), b = a;
  b[24 * 80 + 77].ch = '9';
  r.Frame(a, 1, 1, true, 0, 80, 25);
  size_t bytes = 0;
  bool flip = false;
  for (auto _ : state) {
    const std::string out = r.Frame(flip ? a : b, 1, 1, true, 0, 80, 25);
    bytes = out.size();
    flip = !flip;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(FullPicture);
BENCHMARK(OneNumberChanged);
