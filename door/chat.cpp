// Sysop chat, started by F10. ANSI callers get the split screen (sysop above in white, caller
// below in light cyan, each half with its own word wrap and scrolling); others a line chat.
// ESC on the local keyboard ends it and the screen from before is sent again.
#include "door/chat.h"

#include <algorithm>

#include "door/caller_data.h"
#include "door/door.h"
#include "door/ending.h"
#include "door/output.h"
#include "door/screen_rects.h"
#include "door/serial.h"
#include "door/sysop_keys.h"
#include "door/wait.h"
#include "door/watch.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kCr = 13;
constexpr uint8_t kBs = 8;
constexpr uint8_t kFormFeed = 12;
constexpr int64_t kRefreshMs = 61 * 1000;  // "more than 60 seconds"

struct HalfState {
  int col = 1;
  int row = 1;
};

struct HalfLayout {
  int top;        // first row of the half
  int separator;  // the row it never reaches
  int resume;     // where writing goes on after a scroll
  int scroll_from;  // first of the four rows kept by a scroll
  int colour;
};
constexpr HalfLayout kSysopHalf{1, 11, 5, 7, 15};
constexpr HalfLayout kCallerHalf{12, 22, 16, 18, 11};

const HalfLayout& Layout(ChatSide side) { return side == ChatSide::kSysop ? kSysopHalf : kCallerHalf; }

struct ChatState {
  HalfState sysop;
  HalfState caller{1, 12};
  int last_writer = -1;  // none yet
};

void WriteByte(Door& door, uint8_t c) {
  const char ch = static_cast<char>(c);
  DoorWrite(door, std::string_view(&ch, 1));
}

bool LocalKeyWaiting() { return DoorLocalKeyWaiting(); }

// A caller's arrow or function key is taken out here, so it never shows as letters in the chat.
bool CallerByteWaiting(Door& door, int64_t* retry_ms = nullptr) { return DoorCallerKeyReady(door, retry_ms); }

// Nothing to do: the door's wait, for a key of either side or the timeout. It takes the caller's
// minutes as they go, as every wait does; a chat has no idle limit.
void ChatWait(Door& door, int64_t timeout_ms) {
  DoorWait(door, WaitGoal{WaitFor::kKey, Plat().MonotonicMs() + std::max<int64_t>(1, timeout_ms), 0, nullptr, true});
}

// The sysop's key as the chat takes it: a function key is carried out here and gives 0 (F10
// starts nothing, a chat already runs).
uint8_t ChatLocalKey(Door& door) {
  uint8_t key = 0;
  return TakeLocalKey(door, &key) == LocalKeyKind::kKey ? key : 0;
}

// Reads the key that is waiting and tells whose it is, the sysop's first; a caller's byte must
// never be taken for the sysop's (a caller's ESC would end the chat). Every key starts with the
// watch's status line and carrier check, as at any key wait.
uint8_t ReadChatKey(Door& door, bool* from_caller) {
  KeyWatch watch;
  DoorWatchStart(door, &watch);
  *from_caller = !LocalKeyWaiting();
  return *from_caller ? SerialReadByte(door) : ChatLocalKey(door);
}

void NewLine(Door& door, ChatSide side, HalfState& h) {
  const HalfLayout& l = Layout(side);
  ++h.row;
  h.col = 1;
  if (h.row >= l.separator) {
    ChatScrollHalf(door, side);
    h.row = l.resume;
  }
  DoorGotoXY(door, h.col, h.row);
}

void SplitCharacter(Door& door, ChatState& chat, ChatSide side, uint8_t ch) {
  HalfState& h = side == ChatSide::kSysop ? chat.sysop : chat.caller;
  const HalfLayout& l = Layout(side);
  if (chat.last_writer != static_cast<int>(side)) {
    chat.last_writer = static_cast<int>(side);
    DoorSetColor(door, l.colour, 0);
    DoorGotoXY(door, h.col, h.row);
  }
  if (ch == kCr || (ch == ' ' && h.col == 79)) {
    NewLine(door, side, h);
    return;
  }
  if (ch == kBs) {
    if (h.col != 1) {
      DoorWrite(door, "\b \b");
      --h.col;
    }
    return;
  }
  if (h.col == 80) {
    uint8_t cells[Screen::kCols * 2];
    SaveScreenRect(door, 1, h.row, 80, h.row, cells);
    std::string line;
    for (int i = 0; i < 79; ++i) line += static_cast<char>(cells[i * 2]);
    std::string carry;
    ChatWordWrap(door, line, &carry, ch);
    NewLine(door, side, h);
    DoorWrite(door, carry);
    h.col = static_cast<int>(carry.size()) + 1;
    return;
  }
  WriteByte(door, ch);
  ++h.col;
}

void SplitScreenChat(Door& door) {
  DoorWrite(door, "\f");
  DoorGotoXY(door, 1, 11);
  DoorSetColor(door, 14, 0);
  DoorWrite(door, std::string(80, '\xCD'));
  DoorGotoXY(door, 33, 11);
  DoorWrite(door, "[");
  DoorSetColor(door, 10, 0);
  DoorWrite(door, " Chat Mode ");
  DoorSetColor(door, 14, 0);
  DoorWrite(door, "]");
  DoorGotoXY(door, 1, 1);
  DoorSetColor(door, 15, 0);

  ChatState chat;
  for (;;) {
    bool from_caller = false;
    uint8_t ch;
    if (LocalKeyWaiting() || CallerByteWaiting(door)) {
      ch = ReadChatKey(door, &from_caller);
    } else if (CallerIsRemote(door) && !CarrierDetected(door)) {
      // A caller who hung up: the watch shows the carrier message and ends the door.
      KeyWatch watch;
      DoorWatchStart(door, &watch);
      continue;
    } else {
      ChatWait(door, 1000);
      continue;
    }
    if (!from_caller) {
      if (ch == 0 || ch == kFormFeed) continue;
      if (ch == kEsc) return;
      SplitCharacter(door, chat, ChatSide::kSysop, ch);
    } else {
      if (ch == kFormFeed) continue;
      SplitCharacter(door, chat, ChatSide::kCaller, ch);
    }
  }
}

void LineChatCharacter(Door& door, uint8_t ch) {
  if (ch == kCr) {
    DoorWriteLn(door, "");
    DoorWriteLn(door, "");
  } else if (ch == ' ' || ch == kBs) {
    WriteByte(door, ch);
  } else {
    ChatLineWrap(door, ch);
  }
}

void LineChat(Door& door, int64_t started_ms) {
  DoorSetColor(door, 13, 0);
  DoorWriteLn(door, "");
  DoorWriteLn(door, "Chat mode entered..........");
  DoorWriteLn(door, "");
  int64_t last_refresh = started_ms;
  for (;;) {
    if (CallerIsRemote(door) && !CarrierDetected(door)) EndProgram(0, EndKind::kHangUp);
    const int64_t now = Plat().MonotonicMs();
    if (now - last_refresh >= kRefreshMs) {
      DoorStatusLine(door, false);
      last_refresh = now;
    }
    bool any = false;
    if (LocalKeyWaiting()) {
      any = true;
      DoorSetColor(door, 15, 0);
      const uint8_t ch = ChatLocalKey(door);
      if (ch == kEsc) return;
      if (ch != 0) LineChatCharacter(door, ch);
    }
    if (CallerByteWaiting(door)) {
      any = true;
      DoorSetColor(door, 11, 0);
      LineChatCharacter(door, SerialReadByte(door));
    }
    if (!any) ChatWait(door, std::min<int64_t>(1000, last_refresh + kRefreshMs - Plat().MonotonicMs()));
  }
}

// door.in_chat goes back to false however the chat ends.
struct InChatGuard {
  explicit InChatGuard(Door& door) : door(door) { door.in_chat = true; }
  ~InChatGuard() { door.in_chat = false; }
  Door& door;
};

}  // namespace

void ChatWordWrap(Door& door, std::string_view line, std::string* carry, uint8_t ch) {
  carry->clear();
  if (ch == ' ') return;
  const size_t blank = line.rfind(' ');
  if (blank == std::string_view::npos) {
    DoorWriteLn(door, "");
    carry->push_back(static_cast<char>(ch));
    return;
  }
  const size_t p = blank + 1;  // 1-based position of the blank
  for (size_t i = 0; i < line.size() - p + 1; ++i) DoorWrite(door, "\b \b");
  carry->assign(line.substr(p));
  carry->push_back(static_cast<char>(ch));
}

void ChatScrollHalf(Door& door, ChatSide side) {
  const HalfLayout& l = Layout(side);
  uint8_t kept[4 * Screen::kCols * 2];
  SaveScreenRect(door, 1, l.scroll_from, 80, l.scroll_from + 3, kept);
  DoorGotoXY(door, 1, l.top);
  for (int i = 0; i < 10; ++i) DoorWriteLn(door, "\x1b[K");
  DoorGotoXY(door, 1, l.top);
  DoorSetColor(door, l.colour, 0);
  std::string text;
  for (int i = 0; i < 4 * Screen::kCols; ++i) text += static_cast<char>(kept[i * 2]);
  DoorWrite(door, text);
}

void ChatLineWrap(Door& door, uint8_t ch) {
  const Screen& screen = door.local;
  if (screen.WhereX() != 80) {
    WriteByte(door, ch);
    return;
  }
  const int row = screen.WhereY() + screen.WindowTop() - 1;
  uint8_t cells[79 * 2];
  SaveScreenRect(door, 1, row, 79, row, cells);
  int k = 0;
  for (int col = 79; col >= 2; --col)
    if (cells[(col - 1) * 2] == ' ') {
      k = col;
      break;
    }
  if (k == 0) {
    WriteByte(door, ch);
    return;
  }
  for (int i = 0; i < 79 - k; ++i) DoorWrite(door, "\b \b");
  DoorWriteLn(door, " ");
  std::string word;
  for (int col = k + 1; col <= 79; ++col) word += static_cast<char>(cells[(col - 1) * 2]);
  DoorWrite(door, word);
  WriteByte(door, ch);
}

bool DetectAnsi(Door& door) {
  if (!CallerIsRemote(door)) return true;
  while (CarrierDetected(door) && SerialCharReady(door)) SerialReadByte(door);
  DoorWrite(door, "\x1b[6n\b \b\b \b\b \b\b \b");
  const int16_t r = WaitRemoteByte(door, door.caller.CallerBaud < 2400 ? 6 : 3);
  if (r != kEsc) return false;
  for (int i = 0; i < kAnsiReportMaxBytes && CarrierDetected(door); ++i)
    if (WaitRemoteByte(door, 1) == -1) break;
  return true;
}

void ChatMode(Door& door) {
  InChatGuard in_chat(door);
  DoorCallerScreenLost(door);  // both sides type freely: the screen after it is drawn whole
  const int64_t started = Plat().MonotonicMs();
  Screen& screen = door.local;
  const int col = screen.WhereX();
  const int row = screen.WhereY();
  const int fg = DoorForeground(door);
  const int bg = DoorBackground(door);
  Screen::Image saved{};
  SaveScreenRect(door, 1, 1, 80, 25, saved.data());
  if (door.caller.AnsiEnabled || DetectAnsi(door)) {
    SplitScreenChat(door);
    door.in_chat = false;
  } else {
    LineChat(door, started);
    door.in_chat = false;
    DoorSetColor(door, 13, 0);
    DoorWriteLn(door, "");
    DoorWriteLn(door, "Chat mode ended..........");
    DoorDelay(door, 1000);
  }
  ReplayScreen(door, saved, col, row, fg, bg);
}
