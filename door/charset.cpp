#include "door/charset.h"

#include <cctype>
#include <string>

#include "door/charset_line.h"
#include "door/ending.h"
#include "door/serial.h"
#include "platform/platform.h"

bool ParseCallerCharset(std::string_view text, CallerCharset* out) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "cp437") *out = CallerCharset::kCp437;
  else if (lower == "utf8" || lower == "utf-8") *out = CallerCharset::kUtf8;
  else if (lower == "auto") *out = CallerCharset::kAuto;
  else return false;
  return true;
}

const char* CallerCharsetName(CallerCharset charset) {
  switch (charset) {
    case CallerCharset::kUtf8: return "UTF-8";
    case CallerCharset::kAuto: return "auto";
    case CallerCharset::kCp437: break;
  }
  return "CP437";
}

CallerCharset DoorChooseCallerCharset(CallerCharset wanted, bool ask) {
  auto* line = dynamic_cast<CharsetLine*>(SerialLine());
  if (line == nullptr) return CallerCharset::kCp437;
  bool utf8 = wanted == CallerCharset::kUtf8;
  if (wanted == CallerCharset::kAuto && ask) {
    SerialFlush();  // the question goes after anything already owed to the caller
    utf8 = AskCallerCharset(*line, Plat(), kCharsetQuestionMs, [] { return PendingSignal() != 0; }).utf8;
  }
  line->SetUtf8(utf8);
  return utf8 ? CallerCharset::kUtf8 : CallerCharset::kCp437;
}
