#include "door/caller_reports.h"

#include <algorithm>
#include <string_view>

#include "door/door.h"
#include "door/serial.h"
#include "platform/platform.h"

namespace {

constexpr std::string_view kQuestion = "\x1b[6n";
// An answer may take what the line still has to carry by its model, twice over, and this more.
// A terminal that answered at the start goes on answering: a late answer is the line's doing (a
// relay, a modem, a rate slower than the drop file says, where a screen alone can take half a
// minute to arrive), and only animation frames wait for it, so only an answer that has not come in
// a minute is taken as a terminal that stopped answering.
constexpr int64_t kAnswerSlackMs = 60000;

bool Digits(const uint8_t* b, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (b[i] < '0' || b[i] > '9') return false;
  return true;
}

}  // namespace

bool IsCursorReport(const uint8_t* b, size_t n) {
  if (n < 6 || b[0] != 27 || b[1] != '[' || b[n - 1] != 'R') return false;
  const uint8_t* semi = std::find(b + 2, b + n - 1, ';');
  if (semi == b + n - 1) return false;
  const auto at = static_cast<size_t>(semi - b);
  return Digits(b, 2, at) && Digits(b, at + 1, n - 1);
}

void NoteCallerReport(Door& door) {
  CallerReports& r = door.reports;
  if (!r.asked) return;  // an answer to no open question (the probe's, late) tells nothing new
  r.asked = false;
  r.seen = std::max(r.seen, r.asked_at);
}

void DoorAskCaller(Door& door) {
  CallerReports& r = door.reports;
  if (!r.answers || r.asked || !SerialIsOpen(door) || r.seen >= SerialQueuedTotal(door)) return;
  r.asked = true;
  r.due_ms = Plat().MonotonicMs() + SerialCallerBehindMs(door) * 2 + kAnswerSlackMs;
  SerialSend(door, kQuestion);
  r.asked_at = SerialQueuedTotal(door);
}

bool DoorCallerHasAll(Door& door) {
  CallerReports& r = door.reports;
  if (!r.answers || r.seen >= SerialQueuedTotal(door)) return true;
  DoorAskCaller(door);
  if (Plat().MonotonicMs() < r.due_ms) return false;
  r.answers = r.asked = false;  // no answer came: the line's model alone paces it from now on
  return true;
}
