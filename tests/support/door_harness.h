// A fresh door runtime on the simulated platform, for tests that run door code in-process.
#pragma once

#include <functional>
#include <string>

#include "tests/support/sim_platform.h"

struct DoorHarness {
  SimPlatform sim;

  // Resets every piece of door state and installs the simulated platform. A remote caller
  // (baud != 0) gets an open simulated line so bytes sent reach sim.SentToCaller().
  explicit DoorHarness(int baud = 0);
  ~DoorHarness();

  // Runs body as main does: every ending caught, the exit handler run once. Returns the exit code.
  int Run(const std::function<void()>& body);

  // The local screen as text, one line per row (cp437 bytes; 0 shown as blank).
  std::string LocalRow(int row) const;
  std::string LocalText() const;
};
