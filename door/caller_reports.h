// What the caller has seen, known from the caller: a terminal that answers cursor reports (the
// start-up probe found one) is asked for one ("\e[6n") after a screen and after animation frames,
// and its answer says it has every byte sent before the question, whatever relays, modems or
// bridges hold between. An answer is never a key: the key reader takes it out.
#pragma once

#include <cstddef>
#include <cstdint>

struct Door;

// Whether `bytes` (n of them, one escape sequence) are a cursor report: ESC [ row ; col R.
bool IsCursorReport(const uint8_t* bytes, size_t n);
// The open question answered.
void NoteCallerReport(Door& door);
// A question, unless one is open or the terminal does not answer.
void DoorAskCaller(Door& door);
// Whether the caller has said they have every byte sent so far (true where the terminal does not
// answer: the line's model alone paces it). An answer that does not come within a bound is taken
// as a terminal that no longer answers.
bool DoorCallerHasAll(Door& door);
