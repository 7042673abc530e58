// Runs one win-lights show (0 sweep, 1 blink, 2 alternate; the first argument) on the Linux
// platform, as many times as the second argument says, and prints how long each took: what the
// sleeps and the drawing between them cost on this machine. With a third argument "pty" the
// sysop's display is drawn on a pseudo-terminal (read and thrown away), as a board's console is.
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "door/startup.h"
#include "game/win_lights.h"
#include "platform/linux_platform.h"
#include "tests/support/test_visit.h"

int main(int argc, char** argv) {
  const int show = argc > 1 ? std::atoi(argv[1]) : 0;
  const int times = argc > 2 ? std::atoi(argv[2]) : 1;
  const bool pty = argc > 3 && std::strcmp(argv[3], "pty") == 0;
  int master = -1, slave = -1;
  std::atomic<bool> done{false};
  std::thread drain;
  std::unique_ptr<LinuxPlatform> platform;
  if (pty && openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    drain = std::thread([&] {
      char buf[4096];
      while (!done && read(master, buf, sizeof buf) > 0) {
      }
    });
    platform = MakeLinuxPlatformOnTerminal(slave);
  } else {
    platform = MakeLinuxPlatform(false);
  }
  SetPlatform(platform.get());
  FreshTestVisit();
  for (int i = 0; i < times; ++i) {
    const auto start = std::chrono::steady_clock::now();
    WinLightsShow(TestVisit(), show);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("show %d: %.1f ms\n", show, us / 1000.0);
  }
  RestoreTerminal();
  SetPlatform(nullptr);
  platform.reset();
  done = true;
  if (slave >= 0) close(slave);
  if (drain.joinable()) drain.join();
  if (master >= 0) close(master);
  return 0;
}
