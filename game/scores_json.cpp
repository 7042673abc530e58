/*
 * Builds the scores document by appending to one string in a fixed key order: text passes through
 * JsonString for its escapes, times through JsonTime and amounts through Whole, while ScoresJson
 * writes the keys, commas and brackets itself.
 */
#include "game/scores_json.h"

#include <cstdio>

#include "game/sysop_tool_text.h"
#include "platform/cp437.h"

namespace {

std::string Whole(double amount) {
  char text[48];
  // Rounds to no decimals and avoids an exponent: 1e9 gives 1000000000, a plain JSON integer.
  std::snprintf(text, sizeof text, "%.0f", amount);
  return text;
}

}  // namespace

std::string JsonString(const std::string& cp437) {
  std::string out = "\"";
  for (const char c : Cp437ToUtf8(cp437)) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control bytes where char is
    // signed; they pass through unescaped.
    const auto b = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", b);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonTime(int64_t seconds) {
  std::string s = LocalTimeText(seconds, "%Y-%m-%dT%H:%M:%S%z");
  // The size test keeps size() - 2 from wrapping on a short text.
  if (s.size() >= 5) s.insert(s.size() - 2, ":");  // +0100 -> +01:00
  return s;
}

std::string ScoresJson(const ScoresDocument& doc) {
  std::string j = "{\"format\":1,\"generated\":\"" + JsonTime(doc.generated) + "\",\"jackpot\":" + Whole(doc.jackpot);
  j += ",\n\"top_ten\":[";
  for (size_t i = 0; i < kHighScorePlaces; ++i)
    j += std::string(i ? ",\n" : "\n") + " {\"place\":" + std::to_string(i + 1) +
         ",\"name\":" + JsonString(doc.top_ten.Names[i]) + ",\"cash\":" + Whole(doc.top_ten.Amounts[i]) + "}";
  j += "],\n\"club\":[";
  for (size_t i = 0; i < doc.club.Names.size(); ++i)
    j += std::string(i ? ",\n" : "\n") + " {\"entry\":" + std::to_string(i + 1) + ",\"name\":" + JsonString(doc.club.Names[i]) +
         ",\"date\":" + JsonString(doc.club.Dates[i]) + "}";
  j += "],\n\"playing\":[";
  for (size_t i = 0; i < doc.playing.size(); ++i) {
    const PlayingNow& p = doc.playing[i];
    j += std::string(i ? ",\n" : "\n") + " {\"node\":" + std::to_string(p.node) + ",\"name\":" + JsonString(p.name) +
         ",\"since\":\"" + JsonTime(p.since) + "\",\"cash\":" + (p.cash ? Whole(*p.cash) : "null") + "}";
  }
  j += "]}\n";
  return j;
}
