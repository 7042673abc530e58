// The caller's half of the output: the door's writes and paints make the picture the caller must
// have; at each present the frame function turns what they have and that picture into bytes, and
// what was sent becomes what they have. Nothing is sent from a destructor: an update only closes,
// and its frame goes out at the next write, paint or present outside an update.
#include <algorithm>
#include <optional>
#include <string>

#include "door/caller_reports.h"
#include "door/door.h"
#include "door/output.h"
#include "door/screen_diff.h"
#include "platform/platform.h"
#include "door/serial.h"
#include "door/watch.h"
#include "door/wait.h"
#include "platform/ansi_interpreter.h"

namespace {

// Whether the caller's cursor and colour are known to be those of `want`.
bool SameCursorAndColour(const CallerScreen& has, const CallerScreen& want) {
  return has.CursorAt(want.Col(), want.Row()) && has.AttrInForce() == want.AttrInForce();
}

std::string CursorTo(int col, int row) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

// Bytes the line could not take never reached the caller: what the model holds is a guess.
void CheckDropped(Door& door) {
  const uint64_t dropped = SerialState(door).SendDropped;
  if (dropped != door.model.dropped) {
    door.model.dropped = dropped;
    door.model.has.Forget();
  }
}

// A new frame starts from what the caller has, with the cursor and colour the door has.
void BeginFrame(Door& door) {
  CallerModel& m = door.model;
  if (m.pending) return;
  CheckDropped(door);
  const CallerScreen& was = m.want;
  WrittenBytes w;
  CallerScreen next = m.has;
  // A difference may have left the caller's cursor and colour elsewhere: the bytes as written
  // would start from the door's.
  if (was.Placed() && was.AttrInForce() >= 0 && !SameCursorAndColour(m.has, was)) {
    w.settle = true;
    w.col = was.Col();
    w.row = was.Row();
    w.attr = was.AttrInForce();
    next.SetCursor(w.col, w.row);
    next.SetAttr(w.attr);
  }
  m.want = next;
  m.written = std::move(w);
  m.losses_at = m.want.Losses();
  m.pending = true;
}

// After painted cells the bytes as written put the cursor and colour back where the door has them.
void EndPaint(Door& door) {
  WrittenBytes& w = door.model.written;
  if (!w.painting) return;
  w.painting = false;
  const CallerScreen& want = door.model.want;
  if (!want.Placed()) {
    w.ok = false;
    return;
  }
  w.bytes += CursorTo(want.Col(), want.Row());
  if (want.AttrInForce() >= 0) w.bytes += SgrStep(w.paint_attr, want.AttrInForce());
}

// Whether the line carries `bytes` more within `ms` after what it already holds: where the
// terminal answers, once it has said it has everything sent; and by the door's own
// socket, and by the model of the caller's end at the rate the board or the sysop set, whichever
// is further behind (relays, modems and bridges between hold what the socket does not show). A
// line with nothing queued always takes the frame, so even one too slow for the frame rate shows
// some.
bool LineCarries(Door& door, size_t bytes, int64_t ms) {
  DoorCallerKeyReady(door);  // takes the caller's answers waiting in front of what they typed
  if (!DoorCallerHasAll(door)) return false;
  const int64_t socket = SerialQueuedMs(door);
  const int64_t queued = std::max(socket, SerialCallerBehindMs(door));
  if (socket <= 0 && queued <= ms) return true;
  const int64_t rate = SerialLineBytesPerSecond(door);
  const int64_t own = rate > 0 ? static_cast<int64_t>(bytes) * 1000 / rate : 0;
  return queued + own <= ms;
}

// Sends the open frame. With `frame_ms` set it is an animation frame: sent, with the cursor where
// the door has it, only if the line carries it within that time; else it stays open and the next
// frame is drawn on top of it. Returns whether it went.
bool SendFrame(Door& door, int64_t frame_ms = -1) {
  CallerModel& m = door.model;
  if (!m.pending) return true;
  EndPaint(door);
  if (m.written.bytes.empty()) {
    m.pending = m.held = false;  // nothing written: the cursor and colour stay owed
    return true;
  }
  const CallerScreen& want = m.want;
  // The picture says what the writes did unless they lost track of something (a scroll, a line
  // end after column 80) or stopped inside a sequence.
  const bool drawable = m.differences && want.Losses() == m.losses_at && want.Placed() && want.AttrInForce() >= 0 &&
                        !want.InSequence();
  std::optional<Frame> frame;
  // An animation frame leaves the cursor where the door has it (after the PAUSE word), as a
  // terminal drawing it as written would.
  if (drawable) frame = NewFrame(m.has, want, frame_ms >= 0, frame_ms < 0, /*colour_end=*/frame_ms < 0);
  const bool as_written = m.written.ok && (!frame || frame->bytes.size() >= m.written.bytes.size());
  if (!frame && !as_written) {
    // Nothing can draw it: the caller's screen is unknown until the next clear.
    m.has.Forget();
    m.want = m.has;
    m.pending = m.held = false;
    return true;
  }
  if (as_written) {
    std::string bytes;
    if (m.written.settle) bytes = SettleFrame(m.has, m.written.col, m.written.row, m.written.attr).bytes;
    frame = Frame{bytes + m.written.bytes, want};
  }
  if (frame_ms >= 0 && !LineCarries(door, frame->bytes.size(), frame_ms)) {
    m.held = true;
    return false;
  }
  SerialSend(door, frame->bytes);
  m.has = std::move(frame->after);
  m.pending = false;
  m.held = false;
  if (frame_ms >= 0) DoorAskCaller(door);  // after frames: has the caller got them yet?
  return true;
}

// Outside an update, the frame its writes left goes out (not an animation frame held back).
void SendClosedFrame(Door& door) {
  if (door.model.depth == 0 && !door.model.held) SendFrame(door);
}

// Before a key wait: the caller's cursor and colour where the door has them, since they type
// there.
void Settle(Door& door) {
  CallerModel& m = door.model;
  if (m.pending || !m.want.Placed() || m.want.AttrInForce() < 0) return;
  if (SameCursorAndColour(m.has, m.want)) return;
  Frame f = SettleFrame(m.has, m.want.Col(), m.want.Row(), m.want.AttrInForce());
  SerialSend(door, f.bytes);
  m.has = std::move(f.after);
}

}  // namespace

void RemoteWrite(Door& door, std::string_view s) {
  CallerModel& m = door.model;
  // A frame closed goes out first; one held back for the line takes this write in, so what
  // follows an animation (a new screen) replaces it rather than waits behind it.
  SendClosedFrame(door);
  BeginFrame(door);
  EndPaint(door);
  for (const char c : s) {
    if (c == '\a') {
      // A bell rings where it was written: between what was drawn before it and after it.
      SendFrame(door);
      SerialSend(door, "\a");
      BeginFrame(door);
      continue;
    }
    m.written.bytes += c;
    m.want.Feed(static_cast<uint8_t>(c));
  }
  SendClosedFrame(door);
  // Whatever the game writes between two waits, the queue stays bounded.
  if (SerialQueuedBytes(door) > kHardQueueLimit) DoorFlushLine(door);
}

void DoorNewCallerScreen(Door& door) {
  // Nothing of the old screen still to be sent matters any more: the clear replaces it, and goes
  // out as itself, so a new screen starts from it whatever line noise did to the old one.
  CallerModel& m = door.model;
  SendClosedFrame(door);
  BeginFrame(door);
  EndPaint(door);
  if (m.depth == 0) {
    m.pending = m.held = false;
    const int attr = m.want.AttrInForce();  // the screen is cleared in the door's colour
    if (attr >= 0 && attr != m.has.AttrInForce()) SerialSend(door, SgrStep(m.has.AttrInForce(), attr));
    SerialSend(door, "\x1b[2J\x1b[H");
    if (attr >= 0) m.has.SetAttr(attr);
    m.has.Clear();
    m.want = m.has;
    m.asks_after_screen = true;
    return;
  }
  m.written.bytes += "\x1b[2J\x1b[H";
  m.want.Clear();
}

void DoorPaintCell(Door& door, int col, int row, uint8_t ch, uint8_t attr) {
  // Below the door's window the sysop has the status line; the caller's screen goes on.
  if (row <= door.local.WindowBottom()) door.local.Set(col, row, Cell{ch, attr});
  if (!CallerIsRemote(door) || row > CallerScreen::kRows) return;
  CallerModel& m = door.model;
  SendClosedFrame(door);
  BeginFrame(door);
  m.want.Paint(col, row, ch, attr);
  // The same cell as plain bytes, for a caller whose screen is to be drawn as written.
  WrittenBytes& w = m.written;
  if (col == CallerScreen::kCols && row == CallerScreen::kRows) w.ok = false;  // would scroll one terminal
  if (!w.painting) {
    w.painting = true;
    const bool placed = m.want.Placed();
    w.paint_col = placed ? m.want.Col() : -1;
    w.paint_row = placed ? m.want.Row() : -1;
    w.paint_attr = m.want.AttrInForce();
  }
  if (w.paint_col != col || w.paint_row != row) w.bytes += CursorTo(col, row);
  w.bytes += SgrStep(w.paint_attr, attr);
  w.bytes += static_cast<char>(ch);
  w.paint_attr = attr;
  w.paint_row = row;
  w.paint_col = col < CallerScreen::kCols ? col + 1 : -1;
  SendClosedFrame(door);
}

void DoorBeginUpdate(Door& door) { ++door.model.depth; }

void DoorCloseUpdate(Door& door) noexcept {
  if (door.model.depth > 0) --door.model.depth;
}

void DoorEndUpdate(Door& door) {
  DoorCloseUpdate(door);
  if (door.model.depth == 0) SendFrame(door);
}

void DoorEndFrame(Door& door, int64_t frame_ms) {
  if (door.model.depth != 1) {
    DoorEndUpdate(door);
    return;
  }
  door.model.depth = 0;
  SendFrame(door, frame_ms);
}

void DoorSetDifferenceUpdates(Door& door, bool on) { door.model.differences = on; }

void DoorResetCallerScreen(Door& door) {
  const bool differences = door.model.differences;
  door.model = CallerModel{};
  door.model.differences = differences;
  door.model.dropped = SerialState(door).SendDropped;
}

void DoorCallerScreenLost(Door& door) {
  if (door.model.depth == 0) SendFrame(door);
  door.model.has.Forget();
  if (!door.model.pending) door.model.want = door.model.has;
}

void DoorSendFrames(Door& door) { SendClosedFrame(door); }

void DoorShow(Door& door, bool settle) {
  door.model.depth = 0;  // an update never spans a wait
  if (settle) {
    SendFrame(door);  // a frame held back too: the caller answers what they see
    Settle(door);     // the caller may type now: the cursor is where the door means it to be
  } else {
    DoorSendFrames(door);
  }
  if (door.model.asks_after_screen && !door.model.pending) {
    door.model.asks_after_screen = false;
    DoorAskCaller(door);  // after each screen: what has the caller got?
  }
  SerialFlush(door);
  CheckDropped(door);
  if (HavePlatform()) Plat().Present(door.local);
}
