// What the door knows of the caller's screen: the two pictures the frame function works between,
// and the game's bytes as written since the frame began. Held by the Door; only
// door/caller_frames.cpp changes it.
#pragma once

#include <cstdint>
#include <string>

#include "door/caller_screen.h"

// The game's own bytes of the open frame, sent as they are where the picture cannot say what
// they do (a scroll, a write cut inside a sequence) or where they are the shorter way.
struct WrittenBytes {
  std::string bytes;
  bool ok = true;  // false: they do not draw the frame (a cell painted where no bytes can say it)
  // Where they begin: the cursor and colour the door had when the frame began, which a
  // difference may have left elsewhere on the caller's screen.
  bool settle = false;
  int col = 1, row = 1, attr = 7;
  // Painted cells are in them as plain moves and colours: where that run left the cursor (col
  // -1: unknown) and the colour, until the door's own cursor and colour are put back.
  bool painting = false;
  int paint_col = -1, paint_row = -1, paint_attr = -1;
};

// What the caller's terminal said it has (door/caller_reports.cpp).
struct CallerReports {
  bool answers = false;   // the terminal answered the start-up probe
  bool asked = false;     // a question is open
  int64_t due_ms = 0;     // an answer not come by then never comes
  uint64_t asked_at = 0;  // bytes queued for the caller up to the open question, itself included
  uint64_t seen = 0;      // the caller has every byte up to here
};

struct CallerModel {
  CallerScreen has;   // what the caller has: exactly what was sent
  CallerScreen want;  // what they must have
  bool pending = false;    // a frame is open or not yet sent: `want` is ahead of `has`
  bool held = false;       // an animation frame the line could not carry in time
  uint64_t losses_at = 0;  // want.Losses() when the frame began: a loss since is a scroll etc.
  WrittenBytes written;
  int depth = 0;               // open updates: their writes and paints are one frame
  uint64_t dropped = 0;        // the serial driver's count of dropped bytes when last looked at
  bool differences = true;     // false: everything goes out as written (for measuring)
  bool asks_after_screen = false;  // a new screen went out: the caller is asked once it is drawn
};
