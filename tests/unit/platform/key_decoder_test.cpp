#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds all bytes at time 0, then lets the ESC timeout pass.
std::string Decode(std::string_view bytes, bool utf8 = true) {
  KeyDecoder d(utf8);
  std::string out;
  for (char c : bytes) d.Feed(static_cast<uint8_t>(c), 0, &out);
  d.Flush(1000, &out);
  EXPECT_FALSE(d.Pending());
  return out;
}

std::string Ext(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

struct Case {
  const char* name;
  std::string in;
  std::string out;
};

}  // namespace

TEST(KeyDecoder, TerminalSequencesBecomePcKeys) {
  const Case cases[] = {
      // Function keys: xterm / VT220 tilde forms, SS3 forms, Linux console forms.
      {"F1 ss3", "\x1bOP", Ext(0x3B)},        {"F2 ss3", "\x1bOQ", Ext(0x3C)},
      {"F3 ss3", "\x1bOR", Ext(0x3D)},        {"F4 ss3", "\x1bOS", Ext(0x3E)},
      {"F1 vt", "\x1b[11~", Ext(0x3B)},       {"F5", "\x1b[15~", Ext(0x3F)},
      {"F6", "\x1b[17~", Ext(0x40)},          {"F7", "\x1b[18~", Ext(0x41)},
      {"F8", "\x1b[19~", Ext(0x42)},          {"F9", "\x1b[20~", Ext(0x43)},
      {"F10", "\x1b[21~", Ext(0x44)},         {"F11", "\x1b[23~", Ext(0x85)},
      {"F12", "\x1b[24~", Ext(0x86)},         {"F1 linux", "\x1b[[A", Ext(0x3B)},
      {"F5 linux", "\x1b[[E", Ext(0x3F)},
      // Grey keys.
      {"Up", "\x1b[A", Ext(0x48)},            {"Down", "\x1b[B", Ext(0x50)},
      {"Right", "\x1b[C", Ext(0x4D)},         {"Left", "\x1b[D", Ext(0x4B)},
      {"Up app", "\x1bOA", Ext(0x48)},        {"Home H", "\x1b[H", Ext(0x47)},
      {"End F", "\x1b[F", Ext(0x4F)},         {"Home O", "\x1bOH", Ext(0x47)},
      {"End O", "\x1bOF", Ext(0x4F)},         {"Home 1~", "\x1b[1~", Ext(0x47)},
      {"Home 7~", "\x1b[7~", Ext(0x47)},      {"End 4~", "\x1b[4~", Ext(0x4F)},
      {"End 8~", "\x1b[8~", Ext(0x4F)},       {"Ins", "\x1b[2~", Ext(0x52)},
      {"Del", "\x1b[3~", Ext(0x53)},          {"PgUp", "\x1b[5~", Ext(0x49)},
      {"PgDn", "\x1b[6~", Ext(0x51)},
      // Modified keys take the PC's own scan codes; Shift on a grey key is the plain key.
      {"Ctrl+Home", "\x1b[1;5H", Ext(0x77)},  {"Shift+Home", "\x1b[1;2H", Ext(0x47)},
      {"Alt+Home", "\x1b[1;3H", Ext(0x97)},   {"Ctrl+Left", "\x1b[1;5D", Ext(0x73)},
      {"Ctrl+PgUp", "\x1b[5;5~", Ext(0x84)},  {"Shift+F9", "\x1b[20;2~", Ext(0x5C)},
      {"Ctrl+F9", "\x1b[20;5~", Ext(0x66)},   {"Alt+F9", "\x1b[20;3~", Ext(0x70)},
      {"Shift+F1", "\x1b[1;2P", Ext(0x54)},   {"Shift+F12", "\x1b[24;2~", Ext(0x88)},
      {"Ctrl+F1 old", "\x1bO5P", Ext(0x5E)},  {"rxvt Ctrl+Home", "\x1b[7^", Ext(0x77)},
      {"Shift+Tab", "\x1b[Z", Ext(0x0F)},
      // Alt + key as ESC + key.
      {"Alt+D", "\x1b" "d", Ext(0x20)},       {"Alt+Shift+D", "\x1b" "D", Ext(0x20)},
      {"Alt+A", "\x1b" "a", Ext(0x1E)},       {"Alt+Q", "\x1bq", Ext(0x10)},
      {"Alt+P", "\x1bp", Ext(0x19)},          {"Alt+L", "\x1bl", Ext(0x26)},
      {"Alt+Z", "\x1bz", Ext(0x2C)},          {"Alt+M", "\x1bm", Ext(0x32)},
      {"Alt+X", "\x1bx", Ext(0x2D)},          {"Alt+1", "\x1b" "1", Ext(0x78)},
      {"Alt+0", "\x1b" "0", Ext(0x81)},       {"Alt+O alone", "\x1bO", Ext(0x18)},
      {"Alt+[ alone", "\x1b[", Ext(0x1A)},    {"Alt+Backspace", "\x1b\x7f", Ext(0x0E)},
      // Ordinary keys.
      {"letters", "aZ", "aZ"},                {"enter", "\r", "\r"},
      {"backspace DEL", "\x7f", "\b"},        {"ctrl+h", "\b", "\b"},
      {"ctrl+c", "\x03", "\x03"},             {"tab", "\t", "\t"},
      {"ctrl+@", std::string(1, '\0'), Ext(0x03)},
      {"lone ESC", "\x1b", "\x1b"},           {"ESC ESC", "\x1b\x1b", "\x1b\x1b"},
      {"ESC then Up", "\x1b\x1b[A", "\x1b" + Ext(0x48)},
      {"ESC space", "\x1b ", "\x1b "},
      {"keypad app", "\x1bOp\x1bOy\x1bOM\x1bOk", "09\r+"},
      // UTF-8 letters become code page 437; what it lacks is dropped.
      {"umlauts", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", "\x84\x94\x81\xE1"},
      {"box", "\xE2\x96\x88", "\xDB"},        {"euro", "\xE2\x82\xAC", ""},
      {"smiley glyph is no key", "\xE2\x98\xBA", ""},
      {"stray continuation", "a\x80" "b", "ab"},
      {"cut short by ESC", "\xC3\x1b[A", Ext(0x48)},
      // Unknown or foreign sequences vanish whole.
      {"unknown tilde", "\x1b[99~x", "x"},    {"paste mark", "\x1b[200~hi\x1b[201~", "hi"},
      {"focus in", "\x1b[I", ""},             {"private", "\x1b[?1;2c", ""},
      {"overlong", "\x1b[" + std::string(40, '1') + "~z", "z"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.in), c.out) << c.name;
}

TEST(KeyDecoder, Latin1TerminalsGiveTheirLetters) {
  EXPECT_EQ(Decode("\xE4\xF6\xFC\xDF", /*utf8=*/false), "\x84\x94\x81\xE1");
  EXPECT_EQ(Decode("\xA4", false), "");  // ¤ has no byte
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder d;
  std::string out;
  d.Feed(27, 1000, &out);
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.Deadline(), 1000 + KeyDecoder::kEscTimeoutMs);
  d.Flush(1000 + KeyDecoder::kEscTimeoutMs - 1, &out);
  EXPECT_EQ(out, "");
  d.Flush(1000 + KeyDecoder::kEscTimeoutMs, &out);
  EXPECT_EQ(out, "\x1b");
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWithinTheTimeout) {
  KeyDecoder d;
  std::string out;
  d.Feed(27, 0, &out);
  d.Feed('[', 10, &out);
  d.Flush(20, &out);
  d.Feed('2', 30, &out);
  d.Feed('0', 40, &out);
  d.Feed('~', 45, &out);
  EXPECT_EQ(out, Ext(0x43));
}

TEST(KeyDecoder, EscFollowedLateIsAKeyOfItsOwn) {
  // The sysop pressed Esc, then a second later typed "d": not Alt+D.
  KeyDecoder d;
  std::string out;
  d.Feed(27, 0, &out);
  d.Feed('d', 1000, &out);
  EXPECT_EQ(out, "\x1b" "d");
}
