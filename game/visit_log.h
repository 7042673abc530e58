// The node's presence while its caller plays (Nodes.Dat) and the sysop's log of every visit: one
// line when a caller enters, one when the visit ends (how, spins, cash before and after, a jackpot
// won, minutes used). A visit that ended without a word (a node killed outright) leaves its
// presence slot marked playing, and the next node to enter says so.
#pragma once

#include <string>

#include "door/ending.h"
#include "records/presence.h"

struct Visit;

struct VisitTrace {
  NodePresence presence;
  bool entered = false;  // the entry line was written
  double cash_at_entry = 0;
  int minutes_at_entry = 0;
};

// The caller takes a presence slot; before the caller's record is looked up, so a sysop removing a
// record sees whether its caller is coming in. Waits while a new season is being started.
void EnterPresence(Visit& visit, VisitTrace& trace);
// The entry line, once the caller's record is found and refreshed for today.
void LogVisitEntered(Visit& visit, VisitTrace& trace);
// The closing line (when the entry line was written) and the slot given up. Never throws.
void LogVisitLeft(Visit& visit, VisitTrace& trace, const std::string& how) noexcept;

// How the visit ended, in the log's words: "quit", "out of time", "idle", "hang-up", "F9", "signal
// SIGTERM", ...
std::string EndingText(Visit& visit, EndKind kind);
