#include "door/charset.h"

#include <cctype>
#include <string>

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
