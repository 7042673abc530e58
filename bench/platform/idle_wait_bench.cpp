// CPU used and wake-ups while the door waits for a key with nothing happening: the real platform
// on a pseudo-terminal (the sysop's side) with a quiet line (a pipe nobody writes to).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "platform/linux_platform.h"
#include "platform/screen.h"

namespace {

class QuietLine : public Line {
 public:
  QuietLine() {
    if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
  }
  ~QuietLine() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  size_t ReadAvailable(uint8_t*, size_t) override { return 0; }
  size_t Write(const uint8_t*, size_t n, int) override { return n; }
  bool Carrier() override { return true; }
  void SetParams(int32_t, int, int, int) override {}
  int PollFd() const override { return fds_[0]; }

 private:
  int fds_[2];
};

double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Waits `total_ms` in slices of `slice_ms` (the door waits up to the next whole second).
void IdleWait(benchmark::State& state) {
  const int total_ms = 2000;
  const int slice_ms = static_cast<int>(state.range(0));
  setenv("TERM", "xterm-256color", 1);
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    state.SkipWithError("no pty");
    return;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  auto plat = MakeLinuxPlatformOnTerminal(slave);
  QuietLine line;
  Screen screen;
  plat->Present(screen);
  char drain[8192];
  while (read(master, drain, sizeof drain) > 0) {
  }
  double cpu = 0, wall = 0;
  int64_t wakeups = 0;
  for (auto _ : state) {
    const int64_t before_wakeups = plat->PollWakeups();
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const int64_t end = plat->MonotonicMs() + total_ms;
    for (int64_t left = total_ms; left > 0; left = end - plat->MonotonicMs())
      plat->WaitForInput(std::min<int64_t>(left, slice_ms), &line);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu += CpuSeconds() - cpu0;
    wakeups += plat->PollWakeups() - before_wakeups;
  }
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
  state.counters["wakeups_per_s"] = wakeups / wall;
  plat.reset();
  close(slave);
  close(master);
}

}  // namespace

BENCHMARK(IdleWait)->Arg(2000)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
