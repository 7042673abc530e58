// The one reader of escape sequences: how a stream is cut into tokens decides what both the sysop's
// screen and the model of the caller's screen make of it.
#include "platform/ansi_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tokens as text: "b:X" a plain byte, "e:X" ESC then X, "c:PARAMS:F" a sequence ("!" when cut).
std::vector<std::string> Tokens(const std::string& bytes) {
  AnsiTokenizer tok;
  std::vector<std::string> out;
  for (const char c : bytes) {
    const AnsiToken t = tok.Feed(static_cast<uint8_t>(c));
    const std::string b(1, static_cast<char>(t.byte));
    if (t.kind == AnsiToken::kByte) out.push_back("b:" + b);
    if (t.kind == AnsiToken::kEscByte) out.push_back("e:" + b);
    if (t.kind == AnsiToken::kCsi) out.push_back("c:" + std::string(t.params) + ":" + b + (t.cut ? "!" : ""));
  }
  return out;
}

TEST(AnsiTokenizer, CutsTheStreamByTheDoorsOwnRules) {
  using V = std::vector<std::string>;
  const struct {
    std::string bytes;
    V tokens;
  } cases[] = {
      {"a\x1b[2J", {"b:a", "c:2:J"}},
      {"\x1b[0;1;37m", {"c:0;1;37:m"}},
      {"\x1b[K\x1b[H", {"c::K", "c::H"}},
      // Right after "ESC [" only a digit goes on: ';' or '?' ends the sequence, what follows is text.
      {"\x1b[;5H", {"c::;", "b:5", "b:H"}},
      {"\x1b[?25l", {"c::?", "b:2", "b:5", "b:l"}},
      // After a digit anything but a digit or ';' ends it, a control byte or ESC included.
      {"\x1b[5\nx", {"c:5:\n", "b:x"}},
      {"\x1b[5\x1b[m", {"c:5:\x1b", "b:[", "b:m"}},
      // ESC and another byte; ESC ESC leaves the second one free to start a sequence.
      {"\x1bM", {"e:M"}},
      {"\x1b\x1b[1m", {"e:\x1b", "c:1:m"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.bytes), c.tokens) << testing::PrintToString(c.bytes);
}

TEST(AnsiTokenizer, KeepsAtMostACountedStringOfParameters) {
  const std::string digits(300, '1');
  const std::vector<std::string> t = Tokens("\x1b[" + digits + "m");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0], "c:" + digits.substr(0, AnsiTokenizer::kMaxParams) + ":m!");
  AnsiTokenizer tok;
  for (const char c : "\x1b[" + digits) tok.Feed(static_cast<uint8_t>(c));
  EXPECT_TRUE(tok.InSequence());
  EXPECT_EQ(tok.PendingSize(), 255u);
}

}  // namespace
