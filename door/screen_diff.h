// Draws an update as the difference between what the caller's screen shows and what it must show:
// only the cells that differ, the cheapest cursor moves (CUP, CUU/CUD/CUF/CUB, CR, BS, or writing
// over cells that already show the right thing) and the cheapest colour changes (from a reset or
// adding to the colour in force), with EL where a row ends in blanks on black. Only sequences an
// ANSI.SYS-era terminal knows, and nothing whose effect differs between terminals that wrap at
// once after column 80 and those that wrap at the next character. Pure.
#pragma once

#include <optional>
#include <string>

#include "door/caller_screen.h"

// The frame function: the bytes that turn what the caller has into what they must have, and
// what the caller has once they are sent.
struct Frame {
  std::string bytes;
  CallerScreen after;
};
// Every cell known in `want` shows what it holds. Nothing when `want` leaves its cursor or colour
// unknown or pending a wrap, or would need a write the model cannot follow (column 80 of the last
// row): the update must then be sent as it was written. With `place_end` the cursor ends where
// `want` has it, and (`colour_end`) the colour too; else they are left where the last change put
// them. Of the ways to draw the change, the one is taken that needs fewest bytes with what it
// leaves to settle later counted (`count_owed`, as where a prompt follows), or without (the next
// frame of an animation starts from wherever this one ends).
std::optional<Frame> NewFrame(const CallerScreen& has, const CallerScreen& want, bool place_end, bool count_owed,
                              bool colour_end = true);
// Only the cursor and the colour in force brought to (col, row) and `attr`.
Frame SettleFrame(const CallerScreen& has, int col, int row, int attr);
