#include "tests/support/door_harness.h"

#include "door/caller_data.h"
#include "door/config.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/startup.h"
#include "tests/support/test_visit.h"

DoorHarness::DoorHarness(int baud) {
  SetPlatform(&sim);
  FreshTestVisit();
  // The callers scripted here answer no question: tests of asking the terminal set auto again.
  TestDoor().config.Charset = CallerCharset::kCp437;
  if (baud != 0) {
    TestDoor().caller.CallerBaud = baud;
    TestDoor().caller.ComPort = 1;
    SerialOpen(TestDoor(), 1);
  }
  TestDoor().local.SetWindow(1, 1, 80, 23);
  DoorStartClock(TestDoor());
}

DoorHarness::~DoorHarness() {
  TestDoor().serial = SerialDriver{};
  SetPlatform(nullptr);
}

int DoorHarness::Run(const std::function<void()>& body) { return RunDoorProgram(TestDoor(), body); }

std::string DoorHarness::LocalRow(int row) const {
  std::string s;
  for (int col = 1; col <= 80; ++col) {
    const uint8_t ch = TestDoor().local.At(col, row).ch;
    s += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string DoorHarness::LocalText() const {
  std::string s;
  for (int row = 1; row <= 25; ++row) s += LocalRow(row) + "\n";
  return s;
}
