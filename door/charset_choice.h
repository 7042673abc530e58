// The caller's character set for a visit, chosen once the line is open.
#pragma once

#include <cstdint>

#include "door/charset.h"

struct Door;

// How long the door waits for each of the terminal's answers at the start of a visit.
constexpr int64_t kCharsetQuestionMs = 1000;

// Sets the open line to the character set wanted and returns it; for auto the terminal is asked
// when `ask` (a remote caller with ANSI), and CP437 is taken when it does not answer UTF-8.
// Without an open line the caller is CP437.
//
// The question: where the terminal's cursor is, then where it is after a no-break space sent as
// UTF-8 (one cell there, two cells of code page 437 elsewhere). The cells drawn are blanked and
// the cursor put back; a terminal that never answers is sent the first question only. The first
// answer is waited on for kCharsetQuestionMs, and the second as long again once the first has
// come; a lost carrier gives up, a signal ends the door. The caller's other bytes stay for the
// door, in order, and so do the sysop's keys.
CallerCharset DoorChooseCallerCharset(Door& door, CallerCharset wanted, bool ask);
