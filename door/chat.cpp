// Sysop chat, started by F10. ANSI callers get the split screen (sysop above in white, caller
// below in light cyan, each half with its own word wrap and scrolling); others a line chat.
// ESC on the local keyboard ends it and the screen from before is sent again.
#include "door/chat.h"

#include <algorithm>

#include "door/caller_data.h"
#include "door/ending.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/sysop_keys.h"
#include "door/watch.h"
#include "platform/platform.h"

bool InChat = false;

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

void WriteByte(uint8_t c) {
  const char ch = static_cast<char>(c);
  DoorWrite(std::string_view(&ch, 1));
}

bool LocalKeyWaiting() { return DoorLocalKeyWaiting(); }

// A caller's arrow or function key is taken out here, so it never shows as letters in the chat.
bool CallerByteWaiting(int64_t* retry_ms = nullptr) { return DoorCallerKeyReady(retry_ms); }

// Nothing to do: send what is gathered, show the glass, sleep until input or the timeout. Sending
// may have waited for the line and moved the caller's key into the ring meanwhile: no sleep then.
void ChatWait(int64_t timeout_ms) {
  DoorPresent();
  if (PendingSignal() != 0) EndProgram(0);
  int64_t retry_ms = -1;
  if (LocalKeyWaiting() || CallerByteWaiting(&retry_ms)) return;
  if (retry_ms >= 0) timeout_ms = std::min(timeout_ms, retry_ms);
  Plat().WaitForInput(std::max<int64_t>(1, timeout_ms), SerialLine());
}

// The sysop's key as the chat takes it: a function key is carried out here and gives 0 (F10
// starts nothing, a chat already runs).
uint8_t ChatLocalKey() {
  uint8_t key = 0;
  return TakeLocalKey(&key) == LocalKeyKind::kKey ? key : 0;
}

// Reads the key that is waiting and tells whose it is, the sysop's first; a caller's byte must
// never be taken for the sysop's (a caller's ESC would end the chat). Every key starts with the
// watch's status line and carrier check, as at any key wait.
uint8_t ReadChatKey(bool* from_caller) {
  int64_t idle_start = 0;
  int strikes = 0;
  DoorWatchStart(&idle_start, &strikes);
  *from_caller = !LocalKeyWaiting();
  return *from_caller ? SerialReadByte() : ChatLocalKey();
}

void NewLine(ChatSide side, HalfState& h) {
  const HalfLayout& l = Layout(side);
  ++h.row;
  h.col = 1;
  if (h.row >= l.separator) {
    ChatScrollHalf(side);
    h.row = l.resume;
  }
  DoorGotoXY(h.col, h.row);
}

void SplitCharacter(ChatState& chat, ChatSide side, uint8_t ch) {
  HalfState& h = side == ChatSide::kSysop ? chat.sysop : chat.caller;
  const HalfLayout& l = Layout(side);
  if (chat.last_writer != static_cast<int>(side)) {
    chat.last_writer = static_cast<int>(side);
    DoorSetColor(l.colour, 0);
    DoorGotoXY(h.col, h.row);
  }
  if (ch == kCr || (ch == ' ' && h.col == 79)) {
    NewLine(side, h);
    return;
  }
  if (ch == kBs) {
    if (h.col != 1) {
      DoorWrite("\b \b");
      --h.col;
    }
    return;
  }
  if (h.col == 80) {
    uint8_t cells[Screen::kCols * 2];
    SaveScreenRect(1, h.row, 80, h.row, cells);
    std::string line;
    for (int i = 0; i < 79; ++i) line += static_cast<char>(cells[i * 2]);
    std::string carry;
    ChatWordWrap(line, &carry, ch);
    NewLine(side, h);
    DoorWrite(carry);
    h.col = static_cast<int>(carry.size()) + 1;
    return;
  }
  WriteByte(ch);
  ++h.col;
}

void SplitScreenChat() {
  DoorWrite("\f");
  DoorGotoXY(1, 11);
  DoorSetColor(14, 0);
  DoorWrite(std::string(80, '\xCD'));
  DoorGotoXY(33, 11);
  DoorWrite("[");
  DoorSetColor(10, 0);
  DoorWrite(" Chat Mode ");
  DoorSetColor(14, 0);
  DoorWrite("]");
  DoorGotoXY(1, 1);
  DoorSetColor(15, 0);

  ChatState chat;
  for (;;) {
    bool from_caller = false;
    uint8_t ch;
    if (LocalKeyWaiting() || CallerByteWaiting()) {
      ch = ReadChatKey(&from_caller);
    } else if (CallerIsRemote() && !CarrierDetected()) {
      // A caller who hung up: the watch shows the carrier message and ends the door.
      int64_t idle_start = 0;
      int strikes = 0;
      DoorWatchStart(&idle_start, &strikes);
      continue;
    } else {
      ChatWait(1000);
      continue;
    }
    if (!from_caller) {
      if (ch == 0 || ch == kFormFeed) continue;
      if (ch == kEsc) return;
      SplitCharacter(chat, ChatSide::kSysop, ch);
    } else {
      if (ch == kFormFeed) continue;
      SplitCharacter(chat, ChatSide::kCaller, ch);
    }
  }
}

void LineChatCharacter(uint8_t ch) {
  if (ch == kCr) {
    DoorWriteLn("");
    DoorWriteLn("");
  } else if (ch == ' ' || ch == kBs) {
    WriteByte(ch);
  } else {
    ChatLineWrap(ch);
  }
}

void LineChat(int64_t started_ms) {
  DoorSetColor(13, 0);
  DoorWriteLn("");
  DoorWriteLn("Chat mode entered..........");
  DoorWriteLn("");
  int64_t last_refresh = started_ms;
  for (;;) {
    if (CallerIsRemote() && !CarrierDetected()) EndProgram(0);
    const int64_t now = Plat().MonotonicMs();
    if (now - last_refresh >= kRefreshMs) {
      DoorStatusLine(false);
      last_refresh = now;
    }
    bool any = false;
    if (LocalKeyWaiting()) {
      any = true;
      DoorSetColor(15, 0);
      const uint8_t ch = ChatLocalKey();
      if (ch == kEsc) return;
      if (ch != 0) LineChatCharacter(ch);
    }
    if (CallerByteWaiting()) {
      any = true;
      DoorSetColor(11, 0);
      LineChatCharacter(SerialReadByte());
    }
    if (!any) ChatWait(std::min<int64_t>(1000, last_refresh + kRefreshMs - Plat().MonotonicMs()));
  }
}

// InChat goes back to false however the chat ends.
struct InChatGuard {
  InChatGuard() { InChat = true; }
  ~InChatGuard() { InChat = false; }
};

}  // namespace

void ChatWordWrap(std::string_view line, std::string* carry, uint8_t ch) {
  carry->clear();
  if (ch == ' ') return;
  const size_t blank = line.rfind(' ');
  if (blank == std::string_view::npos) {
    DoorWriteLn("");
    carry->push_back(static_cast<char>(ch));
    return;
  }
  const size_t p = blank + 1;  // 1-based position of the blank
  for (size_t i = 0; i < line.size() - p + 1; ++i) DoorWrite("\b \b");
  carry->assign(line.substr(p));
  carry->push_back(static_cast<char>(ch));
}

void ChatScrollHalf(ChatSide side) {
  const HalfLayout& l = Layout(side);
  uint8_t kept[4 * Screen::kCols * 2];
  SaveScreenRect(1, l.scroll_from, 80, l.scroll_from + 3, kept);
  DoorGotoXY(1, l.top);
  for (int i = 0; i < 10; ++i) DoorWriteLn("\x1b[K");
  DoorGotoXY(1, l.top);
  DoorSetColor(l.colour, 0);
  std::string text;
  for (int i = 0; i < 4 * Screen::kCols; ++i) text += static_cast<char>(kept[i * 2]);
  DoorWrite(text);
}

void ChatLineWrap(uint8_t ch) {
  const Screen& screen = LocalScreen();
  if (screen.WhereX() != 80) {
    WriteByte(ch);
    return;
  }
  const int row = screen.WhereY() + screen.WindowTop() - 1;
  uint8_t cells[79 * 2];
  SaveScreenRect(1, row, 79, row, cells);
  int k = 0;
  for (int col = 79; col >= 2; --col)
    if (cells[(col - 1) * 2] == ' ') {
      k = col;
      break;
    }
  if (k == 0) {
    WriteByte(ch);
    return;
  }
  for (int i = 0; i < 79 - k; ++i) DoorWrite("\b \b");
  DoorWriteLn(" ");
  std::string word;
  for (int col = k + 1; col <= 79; ++col) word += static_cast<char>(cells[(col - 1) * 2]);
  DoorWrite(word);
  WriteByte(ch);
}

bool DetectAnsi() {
  if (!CallerIsRemote()) return true;
  while (CarrierDetected() && SerialCharReady()) SerialReadByte();
  DoorWrite("\x1b[6n\b \b\b \b\b \b\b \b");
  const int16_t r = WaitRemoteByte(gCaller.CallerBaud < 2400 ? 6 : 3);
  if (r != kEsc) return false;
  for (int i = 0; i < kAnsiReportMaxBytes && CarrierDetected(); ++i)
    if (WaitRemoteByte(1) == -1) break;
  return true;
}

void ChatMode() {
  InChatGuard in_chat;
  DoorCallerScreenLost();  // both sides type freely: the screen after it is drawn whole
  const int64_t started = Plat().MonotonicMs();
  Screen& screen = LocalScreen();
  const int col = screen.WhereX();
  const int row = screen.WhereY();
  const int fg = DoorForeground();
  const int bg = DoorBackground();
  Screen::Image saved{};
  SaveScreenRect(1, 1, 80, 25, saved.data());
  if (gCaller.AnsiEnabled || DetectAnsi()) {
    SplitScreenChat();
    InChat = false;
  } else {
    LineChat(started);
    InChat = false;
    DoorSetColor(13, 0);
    DoorWriteLn("");
    DoorWriteLn("Chat mode ended..........");
    DoorDelay(1000);
  }
  ReplayScreen(saved, col, row, fg, bg);
}
