// The visit that in-process tests and benchmarks drive, one at a time: each case starts from a
// fresh door and game state (a DoorHarness makes one), as main makes one for each run.
#pragma once

#include "door/door.h"
#include "game/visit_state.h"

Door& TestDoor();
Visit& TestVisit();
// A new door and visit in place of the last; the process-wide signal flag and sysop log back to
// their start too.
void FreshTestVisit();
