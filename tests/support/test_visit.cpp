#include "tests/support/test_visit.h"

#include <memory>

#include "door/clock.h"
#include "door/ending.h"
#include "door/serial.h"
#include "door/sysop_keys.h"
#include "door/sysop_log.h"
#include "platform/platform.h"

namespace {
std::unique_ptr<Door> gDoor;
std::unique_ptr<Visit> gVisit;
}  // namespace

Door& TestDoor() {
  if (!gDoor) FreshTestVisit();
  return *gDoor;
}

Visit& TestVisit() {
  if (!gVisit) FreshTestVisit();
  return *gVisit;
}

void FreshTestVisit() {
  SysopLogClose();
  ClearPendingSignal();
  gVisit.reset();
  gDoor = std::make_unique<Door>();
  gVisit = std::make_unique<Visit>(*gDoor);
  if (HavePlatform()) DoorStartClock(*gDoor);
}
