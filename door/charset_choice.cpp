#include "door/charset_choice.h"

#include "door/charset_line.h"
#include "door/door.h"
#include "door/ending.h"
#include "door/serial.h"
#include "platform/platform.h"

CallerCharset DoorChooseCallerCharset(Door& door, CallerCharset wanted, bool ask) {
  auto* line = dynamic_cast<CharsetLine*>(SerialLine(door));
  if (line == nullptr) return CallerCharset::kCp437;
  bool utf8 = wanted == CallerCharset::kUtf8;
  if (wanted == CallerCharset::kAuto && ask) {
    SerialFlush(door);  // the question goes after anything already owed to the caller
    const CharsetAnswer answer = AskCallerCharset(*line, Plat(), kCharsetQuestionMs, [] { return PendingSignal() != 0; });
    utf8 = answer.utf8;
    door.reports.answers = answer.answered;  // later questions tell what the caller has seen
  }
  line->SetUtf8(utf8);
  return utf8 ? CallerCharset::kUtf8 : CallerCharset::kCp437;
}
