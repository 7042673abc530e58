// The fewest bytes an update can take, found by an exhaustive search: for comparing the door's
// encoder with on small updates (an echo, a PAUSE frame, a message).
#pragma once

#include <cstdint>

#include "door/caller_screen.h"

// The fewest bytes that make the caller's screen `from` show every cell `to` knows, with CUP,
// CUU/CUD/CUF/CUB, CR, BS (only back over cells still to be written), writing over cells that
// already show right, and SGR changes (from a reset or adding to the colour in force); where the
// cursor and colour end is left free, as the door leaves them after an update. Every order of the
// changed cells is searched (a shortest path over which cells are drawn, where the cursor is and
// the colour in force). "\e[K" is not tried. -1 when more than `max_cells` cells change.
int64_t FewestUpdateBytes(const CallerScreen& from, const CallerScreen& to, int max_cells = 16);
