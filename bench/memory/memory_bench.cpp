// The heap each fixed screen's encoding needs at its peak, beside the encoding time. The door's
// whole peak memory (VmHWM) is measured on the real program by scripts/door_report.py; this shows
// the encoder's part of it, which a door pays the first time it draws each screen.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "bench/screens/search_encoder.h"
#include "screens/screen_art.h"

namespace {

// Live and peak bytes from operator new, counted only while `counting`.
struct HeapCount {
  bool counting = false;
  size_t live = 0, peak = 0;
};
HeapCount gHeap;

// Each block carries its size in front, so delete can count it off.
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t n) {
  void* p = std::malloc(n + kHeader);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = n;
  if (gHeap.counting) {
    gHeap.live += n;
    if (gHeap.live > gHeap.peak) gHeap.peak = gHeap.live;
  }
  return static_cast<char*>(p) + kHeader;
}

void Release(void* q) {
  if (!q) return;
  void* p = static_cast<char*>(q) - kHeader;
  const size_t n = *static_cast<size_t*>(p);
  if (gHeap.counting) gHeap.live = gHeap.live >= n ? gHeap.live - n : 0;
  std::free(p);
}

void BM_EncoderPeakHeap(benchmark::State& state) {
  const auto id = static_cast<ScreenId>(state.range(0));
  const EncodeSpec spec = ScreenSpec(id);  // built (and its canvas painted) before counting
  size_t peak = 0;
  for (auto _ : state) {
    gHeap = HeapCount{true, 0, 0};
    EncodedScreen e = EncodeScreen(spec);
    gHeap.counting = false;
    peak = gHeap.peak;
    benchmark::DoNotOptimize(e);
  }
  state.SetLabel(ScreenName(id));
  state.counters["peak_heap_kB"] = static_cast<double>(peak) / 1024.0;
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

BENCHMARK(BM_EncoderPeakHeap)->DenseRange(0, kScreenCount - 1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
