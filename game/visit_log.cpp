/*
 * Marks the node as occupied and writes the sysop's log of the visit. EnterPresence takes the
 * slot, LogVisitEntered notes the starting figures in the VisitTrace, and LogVisitLeft uses them
 * for the closing line and gives the slot up. EndingText supplies the words for how the visit
 * ended. The trace's entered flag ties the two log lines together.
 */
#include "game/visit_log.h"

#include <csignal>
#include <string>

#include "door/caller_data.h"
#include "door/clock.h"
#include "door/door.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/sysop_log.h"
#include "game/record_store.h"
#include "game/sysop_tool_text.h"
#include "game/visit_state.h"
#include "platform/files.h"
#include "records/player_record.h"
#include "termutil/format.h"

namespace {

void LogLine(const std::string& cp437_text) {
  SysopLogFlush();  // a line being gathered goes out on its own
  SysopLogWrite(cp437_text + "\n");
}

}  // namespace

void EnterPresence(Visit& visit, VisitTrace& trace) {
  PresenceSlot slot;
  slot.Node = visit.door.caller.NodeNumber;
  slot.Since = UnixTimeNow();
  slot.Pid = ThisProcessId();
  // Cut to the length of a stored player name.
  slot.Name = visit.door.caller.CallerName.substr(0, kPlayerNameLength);
  slot.Host = ThisMachineName();
  std::vector<PresenceSlot> vanished;
  if (const RecordError e = trace.presence.Enter(slot, &vanished)) {
    // A signal that interrupts the wait for the slot is a request to stop, so the program ends
    // here instead of reporting a failure and playing on.
    if (e.err == EINTR && PendingSignal() != 0) EndProgram(0);
    // The presence is for the sysop's tools: no caller is turned away for it.
    LocalConsoleWriteLn(visit.door, DisplayName(e.path) + ": cannot " + e.operation + " (" + e.reason +
                                        "); the sysop's tools will not see this node playing");
  }
  // Slots whose nodes disappeared are reported even when they belong to other nodes; the machine
  // is named only when it is known and differs from this one.
  for (const PresenceSlot& gone : vanished)
    // On a shared directory the node numbers of two machines may be the same: the other one is named.
    LocalConsoleWriteLn(visit.door, "Node " + std::to_string(gone.Node) +
                                        (gone.Host.empty() || gone.Host == slot.Host ? "" : " on " + gone.Host) +
                                        "'s last visit (" + gone.Name + ", since " +
                                        LocalTimeText(gone.Since) +
                                        ") ended without a word: the door was killed or its machine stopped");
}

void LogVisitEntered(Visit& visit, VisitTrace& trace) {
  const PlayerRecord& p = visit.records.Player;
  trace.presence.NoteRecord(visit.records.PlayerNo);
  // Set only now, so a visit that ends before its record is ready gets no closing line.
  trace.entered = true;
  trace.cash_at_entry = p.Cash;
  trace.minutes_at_entry = p.MinutesLeft;
  LogLine("Entered: " + p.Name + ", cash " + Dollars(p.Cash) + ", " + std::to_string(p.MinutesLeft) +
          " minutes left today");
}

void LogVisitLeft(Visit& visit, VisitTrace& trace, const std::string& how) noexcept {
  try {
    if (trace.entered) {
      const PlayerRecord& p = visit.records.Player;
      const PlayState& play = visit.play;
      // The sign is written here and Dollars gets the magnitude, because Dollars alone would show
      // no plus for a gain: a net of 50 starts "+$", one of -50 starts "-$".
      std::string line = "Left: " + p.Name + ", " + how + "; " + std::to_string(play.Spins) +
                         (play.Spins == 1 ? " spin" : " spins") + " (" + (play.SpinNet < 0 ? "-" : "+") +
                         Dollars(play.SpinNet < 0 ? -play.SpinNet : play.SpinNet) + "); cash " +
                         Dollars(trace.cash_at_entry) + " -> " + Dollars(p.Cash);
      if (play.JackpotsWon > 0) line += "; jackpot won " + Dollars(play.JackpotsWon);
      line += "; " + std::to_string(play.MinutesCharged) + (play.MinutesCharged == 1 ? " minute" : " minutes") +
              " used, " + std::to_string(p.MinutesLeft) + " left";
      // Cleared before the write, so a second call, or one after a failed write, adds no second
      // closing line.
      trace.entered = false;
      LogLine(line);
    }
  } catch (...) {
    // Out of memory for a log line: the slot is still given up below.
  }
  // Outside the try block, so the slot is given up whether or not a line was due or could be
  // built.
  trace.presence.Leave();
}

std::string EndingText(Visit& visit, EndKind kind) {
  // A definite kind settles the answer at once; kOther goes on to the clues below, in order: a
  // pending signal, a lost carrier, the Quit flag.
  switch (kind) {
    case EndKind::kQuit: return "quit";
    case EndKind::kTime: return "out of time";
    case EndKind::kIdle: return "idle";
    case EndKind::kHangUp: return "hang-up";
    case EndKind::kF9: return "F9 (the sysop)";
    case EndKind::kOther: break;
  }
  switch (PendingSignal()) {
    case 0: break;
    case SIGTERM: return "signal SIGTERM";
    case SIGHUP: return "signal SIGHUP";
    case SIGINT: return "signal SIGINT";
    default: return "signal " + std::to_string(PendingSignal());
  }
  // Carrier is asked about only for a remote caller. It comes before the Quit flag, so a line
  // found dropped is logged as a hang-up even after Quit was chosen.
  if (CallerIsRemote(visit.door) && !CarrierDetected(visit.door)) return "hang-up";
  if (visit.play.Quit) return "quit";
  return "ended";
}
