// The caller's character set for a visit, chosen once the line is open.
#pragma once

#include "door/charset.h"

struct Door;

// Sets the open line to the character set wanted and returns it; for auto the terminal is asked
// when `ask` (a remote caller with ANSI), and CP437 is taken when it does not answer UTF-8.
// Without an open line the caller is CP437.
CallerCharset DoorChooseCallerCharset(Door& door, CallerCharset wanted, bool ask);
