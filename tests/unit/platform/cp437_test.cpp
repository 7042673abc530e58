#include "platform/cp437.h"

#include <gtest/gtest.h>

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_EQ(Cp437FromUnicode(cp), b) << "byte " << b;
    if (b != 0) {
      EXPECT_GE(cp, 0x20u) << "byte " << b << " has no visible glyph";
    }
  }
}

TEST(Cp437, GlyphsOfTheUsualBytes) {
  const struct {
    uint8_t byte;
    const char* utf8;
  } cases[] = {
      {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x07, "•"}, {0x10, "►"}, {0x11, "◄"}, {0x13, "‼"},
      {0x1A, "→"}, {0x1B, "←"}, {0x1F, "▼"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"}, {0xB0, "░"},
      {0xB3, "│"}, {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xF0, "≡"}, {0xFE, "■"},
      {0xFF, "\u00A0"}, {'A', "A"}, {0x00, " "},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437GlyphUtf8(c.byte), c.utf8) << "byte " << int(c.byte);
}

TEST(Cp437, Utf8TextDecodesToBytes) {
  EXPECT_EQ(Utf8ToCp437("■ Total ≡ █░"), "\xFE Total \xF0 \xDB\xB0");
  // Look-alikes that keyboards produce.
  EXPECT_EQ(Utf8ToCp437("β μ Ω"), "\xE1 \xE6 \xEA");
  // No byte for it, broken sequences, a truncated end.
  EXPECT_EQ(Utf8ToCp437("a€b"), "a?b");
  EXPECT_EQ(Utf8ToCp437("a\x80z"), "a?z");
  EXPECT_EQ(Utf8ToCp437("a\xC3z"), "a?z");
  EXPECT_EQ(Utf8ToCp437("\xC0\xAF"), "??");     // overlong '/'
  EXPECT_EQ(Utf8ToCp437("\xED\xA0\x80"), "?");  // a surrogate
  EXPECT_EQ(Utf8ToCp437("x\xE2\x96"), "x?");
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
}

TEST(Cp437, Utf8EncodingLengths) {
  std::string s;
  AppendUtf8(U'A', &s);
  AppendUtf8(0xE9, &s);
  AppendUtf8(0x2591, &s);
  AppendUtf8(0x1F600, &s);
  AppendUtf8(0xD800, &s);  // a lone surrogate becomes U+FFFD
  EXPECT_EQ(s, "A\xC3\xA9\xE2\x96\x91\xF0\x9F\x98\x80\xEF\xBF\xBD");
}
