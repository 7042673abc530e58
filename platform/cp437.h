// Code page 437, the PC's character set, and Unicode. Bytes 1-31 and 127 map to the glyphs the PC
// shows for them (☺ ☻ ♥ ... ⌂), so a byte always has something to draw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of a byte's glyph. Byte 0 gives U+0000 (the PC shows it blank).
char32_t Cp437ToUnicode(uint8_t byte);

// The byte whose glyph is `cp`, or -1 when code page 437 has none. Besides the exact inverse of
// Cp437ToUnicode a few look-alikes are taken (Greek beta for sharp s, micro sign and mu, ...).
int Cp437FromUnicode(char32_t cp);

// UTF-8 of a byte's glyph, for drawing: byte 0 is drawn as a blank.
std::string Cp437GlyphUtf8(uint8_t byte);

// Appends the UTF-8 form of a code point (U+0000-U+10FFFF, surrogates become U+FFFD).
void AppendUtf8(char32_t cp, std::string* out);

// Every byte of `cp437` as its glyph in UTF-8.
std::string Cp437ToUtf8(std::string_view cp437);

// Decodes UTF-8 into code page 437; characters without a byte become `missing`.
std::string Utf8ToCp437(std::string_view utf8, char missing = '?');

// Incremental UTF-8 decoding of one code point from a byte stream (keys arrive a byte at a time).
class Utf8Decoder {
 public:
  enum class Result { kNeedMore, kDone, kInvalid };
  // Feeds one byte. kDone: *cp holds a complete code point. kInvalid: the sequence so far is not
  // UTF-8 and was dropped; `byte` itself was not consumed when `*reprocess` is true (it starts a
  // new sequence or is ASCII).
  Result Feed(uint8_t byte, char32_t* cp, bool* reprocess);
  bool Pending() const { return need_ > 0; }
  void Reset() { need_ = 0; }

 private:
  char32_t acc_ = 0;
  char32_t min_ = 0;
  int need_ = 0;
};
