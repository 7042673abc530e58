// What the door knows of the caller's screen and the update being gathered for it. Held by the
// Door; only door/output.cpp changes it.
#pragma once

#include <cstdint>
#include <string>

#include "door/caller_screen.h"

struct CallerModel {
  CallerScreen shown;    // what the caller's terminal shows
  uint64_t dropped = 0;  // the serial driver's count of dropped bytes when last looked at
  int depth = 0;         // open updates
  CallerScreen wanted;   // the open update's result, as the bytes written would leave it
  std::string gathered;  // the open update's bytes as written
  bool differences = true;
  // Cells painted since the last written byte: the gathered bytes left the cursor and colour
  // where the last painted cell put them, not where the door has them.
  bool painted = false;
  // A frame the line could not carry in time: gathered, not sent, until the next frame or wait.
  bool held = false;
  // After a difference the cursor and colour stay where its last change left them until
  // something depends on them: the next bytes sent as written, or a wait for a key.
  bool owed = false;
  int owed_col = 1, owed_row = 1, owed_attr = 7;
};
