// The caller's character set on the line: code page 437 out as UTF-8, UTF-8 in as code page 437,
// and the telnet layer beneath it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "door/charset_line.h"
#include "platform/linux_line.h"

namespace {

// A line in memory: what the door wrote, what the caller sends, and how much it takes per write.
struct Wire {
  std::string written;
  std::string incoming;
  size_t take = SIZE_MAX;
};

class MemoryLine : public Line {
 public:
  explicit MemoryLine(Wire* wire) : wire_(wire) {}
  size_t ReadAvailable(uint8_t* buf, size_t max) override {
    const size_t n = std::min(max, wire_->incoming.size());
    std::copy_n(wire_->incoming.begin(), n, buf);
    wire_->incoming.erase(0, n);
    return n;
  }
  size_t Write(const uint8_t* data, size_t n, int) override {
    const size_t w = std::min(n, wire_->take);
    wire_->written.append(reinterpret_cast<const char*>(data), w);
    return w;
  }
  bool Carrier() override { return true; }
  void SetParams(int32_t, int, int, int) override {}
  int PollFd() const override { return -1; }

 private:
  Wire* wire_;
};

void Send(CharsetLine& line, const std::string& bytes) {
  size_t done = 0;
  for (int tries = 0; done < bytes.size() && tries < 100; ++tries)
    done += line.Write(reinterpret_cast<const uint8_t*>(bytes.data()) + done, bytes.size() - done, 0);
  EXPECT_EQ(done, bytes.size());
}

std::string Receive(CharsetLine& line, size_t chunk = 64) {
  std::string out;
  uint8_t buf[64];
  for (size_t n; (n = line.ReadAvailable(buf, std::min(chunk, sizeof buf))) > 0;)
    out.append(reinterpret_cast<const char*>(buf), n);
  return out;
}

TEST(CharsetLine, SendsEachGlyphAsItsCharacterAndTheControlsAsThemselves) {
  struct Case {
    const char* cp437;
    const char* utf8;
  } const cases[] = {
      {"\xDB\xB0\xC9\xCD\xBB", "\u2588\u2591\u2554\u2550\u2557"},  // blocks and a box corner
      {"\x01\x03\x10\x18\x1A\x1E", "\u263A\u2665\u25BA\u2191\u2192\u25B2"},  // glyphs below the space
      {"\x7F\x80\xE1\xFE\xFF", "\u2302\u00C7\u00DF\u25A0\u00A0"},
      {"\x1b[0;1;33;40mHi\r\n\a\b\t\f", "\x1b[0;1;33;40mHi\r\n\a\b\t\f"},  // what the door means as control
  };
  for (const Case& c : cases) {
    for (const size_t take : {SIZE_MAX, size_t{1}, size_t{2}}) {  // the line may take a character in parts
      Wire wire;
      wire.take = take;
      CharsetLine line(std::make_unique<MemoryLine>(&wire));
      line.SetUtf8(true);
      Send(line, c.cp437);
      EXPECT_EQ(wire.written, c.utf8) << c.cp437 << " taken " << take;

      Wire plain;
      CharsetLine cp437(std::make_unique<MemoryLine>(&plain));
      Send(cp437, c.cp437);
      EXPECT_EQ(plain.written, c.cp437) << "a code page 437 caller gets the bytes as they are";
    }
  }
}

TEST(CharsetLine, DecodesTheCallersKeysToCodePage437AndDropsWhatHasNoForm) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp437;
  } const cases[] = {
      {"letters", "\xC3\xA9t\xC3\xA9 \xC3\x9F", "\x82t\x82 \xE1"},
      {"a look-alike", "\xCE\xB2", "\xE1"},             // Greek beta for sharp s
      {"box glyph", "\xE2\x96\x91", "\xB0"},
      {"no-break space", "\xC2\xA0", "\xFF"},
      {"no form in code page 437", "a\xE2\x82\xAC" "b", "ab"},  // the euro sign
      {"glyph of a control byte", "\xE2\x80\xBC" "x\xE2\x98\xBA", "x"},  // ‼ would be XOFF, ☺ ^A
      {"not UTF-8", "\xFF" "a\xC3(b\x80" "c\xED\xA0\x80" "d\xC0\xAF", "a(bcd"},  // bad, cut, surrogate, overlong
      {"controls and sequences", "\r\x1b[A\x1bOP\x13\x11\x7f", "\r\x1b[A\x1bOP\x13\x11\x7f"},
  };
  for (const Case& c : cases) {
    for (const size_t chunk : {size_t{64}, size_t{1}}) {  // a character cut between reads
      Wire wire;
      CharsetLine line(std::make_unique<MemoryLine>(&wire));
      line.SetUtf8(true);
      std::string got;
      for (char b : c.utf8) {
        wire.incoming.push_back(b);
        if (chunk == 1) got += Receive(line, chunk);
      }
      got += Receive(line, chunk);
      EXPECT_EQ(got, c.cp437) << c.name << " chunk " << chunk;
    }
    Wire wire;
    CharsetLine cp437(std::make_unique<MemoryLine>(&wire));
    wire.incoming = c.utf8;
    EXPECT_EQ(Receive(cp437), c.utf8) << "a code page 437 caller's bytes are the game's";
  }
}

TEST(CharsetLine, TranslatesAboveTheTelnetLayer) {
  for (const bool utf8 : {false, true}) {
    Wire wire;
    std::string error;
    std::unique_ptr<Line> telnet = MakeTelnetLine(std::make_unique<MemoryLine>(&wire), &error);
    ASSERT_TRUE(telnet) << error;
    CharsetLine line(std::move(telnet));
    line.SetUtf8(utf8);
    const size_t negotiation = wire.written.size();
    Send(line, "\xFF\xDB");
    EXPECT_EQ(wire.written.substr(negotiation), utf8 ? "\xC2\xA0\xE2\x96\x88" : "\xFF\xFF\xDB")
        << "0xFF is doubled only where it goes out as itself";
    wire.incoming = "\xFF\xFF" "\xC3\xA9";  // IAC IAC: a 0xFF from the caller
    EXPECT_EQ(Receive(line), utf8 ? "\x82" : "\xFF\xC3\xA9") << "in UTF-8 a lone 0xFF is not a character";
  }
}

}  // namespace
