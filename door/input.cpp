#include "door/input.h"

#include <string>

#include "door/chat.h"
#include "door/door.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/sysop_keys.h"
#include "platform/numbers.h"

bool DoorKeyPressed(Door& door) {
  DoorSendFrames(door);
  SerialFlush(door);
  return DoorLocalKeyWaiting() || DoorCallerKeyReady(door);
}

uint8_t DoorReadKey(Door& door) {
  for (;;) {
    if (DoorAwaitKey(door) == KeySide::kCaller) return SerialReadByte(door);
    uint8_t key = 0;
    switch (TakeLocalKey(door, &key)) {
      case LocalKeyKind::kKey:
        if (key != 0) return key;
        break;
      case LocalKeyKind::kChat:
        if (!door.in_chat) ChatMode(door);
        break;
      case LocalKeyKind::kDone:
        break;
    }
    // A sysop function key was carried out: the watch starts afresh.
  }
}

int32_t DoorReadNumber(Door& door) {
  std::string buffer;
  for (;;) {
    const uint8_t c = DoorReadKey(door);
    // The field shows exactly what it keeps: an erased character is blanked on the caller's
    // screen too, and control bytes (ESC among them) are neither kept nor echoed.
    // DEL is what many of today's terminals send for the backspace key.
    if (c == 8 || c == 127) {
      if (buffer.empty()) continue;
      buffer.pop_back();
      DoorWrite(door, "\b \b");
    } else if (c == 13) {
      break;
    } else if (c >= 32 && buffer.size() < 255) {
      buffer += static_cast<char>(c);
      const char ch = static_cast<char>(c);
      DoorWrite(door, std::string_view(&ch, 1));
    }
  }
  const int32_t value = ParseDoorNumber(buffer);
  DoorWriteLn(door, "");
  return value;
}
