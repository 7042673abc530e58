#include "game/shown_text.h"

std::string ShownName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b != 127) out.push_back(c);
  }
  return out;
}
