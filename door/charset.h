// The caller's character set: --charset=cp437|utf8|auto, and the choice for a visit.
#pragma once

#include <string_view>

// auto: the terminal is asked at the start of the visit.
enum class CallerCharset { kCp437, kUtf8, kAuto };

// "cp437", "utf8" (or "utf-8"), "auto", in any case; false for anything else.
bool ParseCallerCharset(std::string_view text, CallerCharset* out);
// "CP437", "UTF-8", "auto".
const char* CallerCharsetName(CallerCharset charset);
