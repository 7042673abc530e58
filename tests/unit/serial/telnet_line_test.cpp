// Telnet on a socket line: what the caller's client sends reaches the door as keys only, and what
// the door sends reaches the client as data, whatever way the bytes are cut into reads and writes.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/linux_line.h"

namespace {

// The client's end, in memory: reads are played back one chunk per call, writes are recorded.
struct FakeWire {
  std::deque<std::string> incoming;
  std::string sent;
  size_t write_limit = SIZE_MAX;  // bytes the line takes per write
};

class FakeLine : public Line {
 public:
  explicit FakeLine(FakeWire* wire) : wire_(wire) {}
  size_t ReadAvailable(uint8_t* buf, size_t max) override {
    if (wire_->incoming.empty()) return 0;
    std::string& chunk = wire_->incoming.front();
    const size_t n = std::min(max, chunk.size());
    std::copy(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n), buf);
    chunk.erase(0, n);
    if (chunk.empty()) wire_->incoming.pop_front();
    return n;
  }
  size_t Write(const uint8_t* data, size_t n, int) override {
    const size_t w = std::min(n, wire_->write_limit);
    wire_->sent.append(reinterpret_cast<const char*>(data), w);
    return w;
  }
  bool Carrier() override { return true; }
  void SetParams(int32_t, int, int, int) override {}
  int PollFd() const override { return -1; }

 private:
  FakeWire* wire_;
};

const std::string kIac = "\xFF";
const std::string kWill = "\xFB", kWont = "\xFC", kDo = "\xFD", kDont = "\xFE";
const std::string kEcho = "\x01", kSga = "\x03", kBinary(1, '\0');
const std::string kTtype = "\x18";
// What the door offers as soon as the line speaks telnet.
const std::string kOffer = kIac + kWill + kEcho + kIac + kWill + kSga + kIac + kWill + kBinary + kIac + kDo + kBinary;

struct Telnet {
  FakeWire wire;
  std::unique_ptr<Line> line;
  int64_t now_ms = 0;  // the line's clock
  Telnet() {
    std::string error;
    line = MakeTelnetLine(std::make_unique<FakeLine>(&wire), &error, [this] { return now_ms; });
    EXPECT_NE(line, nullptr) << error;
  }
  // Plays the chunks as separate reads and returns what the door was given.
  std::string Receive(std::initializer_list<std::string> chunks) {
    for (const std::string& c : chunks) wire.incoming.push_back(c);
    std::string got;
    uint8_t buf[64];
    for (int quiet = 0; quiet < 2;) {
      const size_t n = line->ReadAvailable(buf, sizeof buf);
      got.append(reinterpret_cast<const char*>(buf), n);
      quiet = n == 0 && wire.incoming.empty() ? quiet + 1 : 0;
    }
    return got;
  }
  std::string Sent() {
    std::string s = wire.sent;
    wire.sent.clear();
    return s;
  }
};

TEST(TelnetLine, OffersEchoSuppressGoAheadAndBinaryBothWaysAtOnce) {
  Telnet t;
  EXPECT_EQ(t.Sent(), kOffer);
}

TEST(TelnetLine, OnlyTheCallersBytesReachTheDoorHoweverTheReadsAreCut) {
  const struct {
    const char* name;
    std::initializer_list<std::string> chunks;
    std::string keys;
  } cases[] = {
      {"a command split after IAC", {"ab" + kIac, kWill + kTtype + "cd"}, "abcd"},
      {"a command split after its verb", {"ab" + kIac + kDo, kTtype + "cd"}, "abcd"},
      {"IAC IAC is one 0xFF", {"x" + kIac + kIac + "y"}, "x\xFFy"},
      {"IAC IAC split in two", {"x" + kIac, kIac + "y"}, "x\xFFy"},
      {"a terminal type subnegotiation", {"a" + kIac + "\xFA" + kTtype + std::string(1, '\0') + "xterm" + kIac + "\xF0" + "b"}, "ab"},
      {"a subnegotiation split inside", {"a" + kIac + "\xFA" + kTtype, std::string(1, '\0') + "ANSI" + kIac, "\xF0" "b"}, "ab"},
      {"CR NUL is one CR", {"1\r" + std::string(1, '\0') + "2"}, "1\r2"},
      {"CR LF is one CR", {"1\r\n2"}, "1\r2"},
      {"CR then NUL in the next read", {"1\r", std::string(1, '\0') + "2"}, "1\r2"},
      {"a NUL not after CR stays", {std::string("a\0b", 3)}, std::string("a\0b", 3)},
      {"no-operation and go-ahead commands", {"a" + kIac + "\xF1" + kIac + "\xF9" + "b"}, "ab"},
      // Nobody agreed to compression: what follows is the caller's plain typing, not a zlib stream.
      {"a client's compression start", {"a" + kIac + "\xFA" "\x56" + kIac + "\xF0" "bc"}, "abc"},
      {"a compression start after an offer of option 0xFF", {"a" + kIac + kWill + kIac + kIac + "\xFA" "\x56" "b" + kIac + "\xF0" "c"}, "ac"},
      {"a compression start cut short, in pieces", {"a" + kIac, "\xFA", "\x55" "x" + kIac, std::string(1, '\0') + "bc"}, "abc"},
      // A subnegotiation cut short by another command ends there, and the command goes with it.
      {"a subnegotiation cut short by a compression start",
       {"a" + kIac + "\xFA" "\x27" + std::string(1, '\0') + kIac + "\xFA" "\xFA" "\x56" "x" + kIac + "\xE8" "bc"}, "abc"},
      {"the same, in pieces",
       {"a" + kIac, "\xFA" "\x27" + std::string(1, '\0') + kIac, "\xFA", "\xFA" "\x56" "x" + kIac, "\xE8" "bc"}, "abc"},
      {"a subnegotiation cut short by an offer", {"a" + kIac + "\xFA" + kTtype + "x" + kIac + kWill + "\x01" "bc"}, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Telnet t;
    EXPECT_EQ(t.Receive(c.chunks), c.keys);
  }
}

TEST(TelnetLine, AgreesWithWhatIsAlreadyAgreedWithoutLooping) {
  Telnet t;
  t.Sent();
  // The client agrees to every offer: nothing more is said.
  t.Receive({kIac + kDo + kEcho + kIac + kDo + kSga + kIac + kDo + kBinary + kIac + kWill + kBinary});
  EXPECT_EQ(t.Sent(), "");
  // A board had already settled echo with the client, which says so again: still nothing.
  t.Receive({kIac + kDo + kEcho + kIac + kWill + kBinary});
  EXPECT_EQ(t.Sent(), "");
  // An option the door does not speak is refused.
  t.Receive({kIac + kWill + kTtype});
  EXPECT_EQ(t.Sent(), kIac + kDont + kTtype);
  // ...and the client's answer to that refusal ends it.
  t.Receive({kIac + kWont + kTtype});
  EXPECT_EQ(t.Sent(), "");
  // The client asks the door to stop echoing: the door agrees and does not ask again.
  t.Receive({kIac + kDont + kEcho});
  EXPECT_EQ(t.Sent(), kIac + kWont + kEcho);
}

TEST(TelnetLine, DoublesEveryOutgoing0xFFEvenWhenTheLineTakesOneByteAtATime) {
  for (const size_t limit : {SIZE_MAX, size_t{1}, size_t{3}}) {
    SCOPED_TRACE(limit);
    Telnet t;
    t.Sent();
    t.wire.write_limit = limit;
    const std::string out = "a\xFF\xFF" "b\xFF";
    size_t done = 0;
    for (int tries = 0; done < out.size() && tries < 100; ++tries)
      done += t.line->Write(reinterpret_cast<const uint8_t*>(out.data()) + done, out.size() - done, 0);
    ASSERT_EQ(done, out.size());
    // The half of a pair still owed goes out before anything else.
    const std::string next = "c";
    for (int tries = 0; tries < 100; ++tries)
      if (t.line->Write(reinterpret_cast<const uint8_t*>(next.data()), 1, 0) == 1) break;
    EXPECT_EQ(t.Sent(), "a\xFF\xFF\xFF\xFF" "b\xFF\xFF" "c");
  }
}

// The sender keeps a 0xFF whose pair the line took only half of, so it keeps asking the line for
// room: the second half goes out when the sender offers the byte again, not only when the door
// happens to send something after it.
TEST(TelnetLine, A0xFFCutInTwoIsTheSendersUntilItsSecondHalfHasGone) {
  const std::string last = "b\xFF";
  const uint8_t* const bytes = reinterpret_cast<const uint8_t*>(last.data());
  for (const int full_offers : {0, 2}) {  // the line still has no room for the first few offers
    SCOPED_TRACE(full_offers);
    Telnet t;
    t.Sent();
    t.wire.write_limit = 2;
    EXPECT_EQ(t.line->Write(bytes, 2, 0), 1u) << "the 0xFF is not out whole";
    EXPECT_EQ(t.Sent(), "b\xFF");
    t.wire.write_limit = 0;
    for (int i = 0; i < full_offers; ++i) EXPECT_EQ(t.line->Write(bytes + 1, 1, 0), 0u);
    t.wire.write_limit = SIZE_MAX;
    EXPECT_EQ(t.line->Write(bytes + 1, 1, 0), 1u);
    EXPECT_EQ(t.Sent(), "\xFF") << "the second half, once";
    const std::string next = "c";
    EXPECT_EQ(t.line->Write(reinterpret_cast<const uint8_t*>(next.data()), 1, 0), 1u);
    EXPECT_EQ(t.Sent(), "c");
  }
}

// A subnegotiation a client never closes does not swallow the caller's typing for the rest of
// the visit.
TEST(TelnetSubnegotiation, OneNeverClosedIsGivenUpAndTheTypingAfterItIsInput) {
  const std::string open = kIac + "\xFA" + kTtype;
  const struct {
    const char* name;
    std::initializer_list<std::string> chunks;
    std::string keys;
  } cases[] = {
      // A whole terminal type of a sane length is still taken out.
      {"a long but closed one", {"a" + open + std::string(1, '\0') + std::string(400, 'x') + kIac + "\xF0" + "b"}, "ab"},
      {"one never closed", {"a" + open + std::string(512, 'x'), "typed"}, "atyped"},
      {"one never closed, in pieces", {"a" + open, std::string(300, 'x'), std::string(212, 'y') + "ty", "ped"}, "atyped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Telnet t;
    EXPECT_EQ(t.Receive(c.chunks), c.keys);
  }
}

// A short one never closed (a window size cut off) is given up after a second: the caller's keys
// are not held until 512 more bytes come.
TEST(TelnetSubnegotiation, OneNeverClosedIsGivenUpAfterASecond) {
  const std::string naws = kIac + "\xFA\x1F" + std::string(1, '\0') + "P" + std::string(1, '\0');
  Telnet t;
  EXPECT_EQ(t.Receive({"a" + naws}), "a");
  t.now_ms += 999;
  EXPECT_EQ(t.Receive({"q"}), "") << "still inside it";
  t.now_ms += 1;
  EXPECT_EQ(t.Receive({"typed"}), "typed");
  // The time counts from each subnegotiation's own start, and a closed one is dropped whole.
  EXPECT_EQ(t.Receive({naws + kIac + "\xF0" + "b" + naws}), "b");
  t.now_ms += 999;
  EXPECT_EQ(t.Receive({"x"}), "");
  t.now_ms += 1;
  EXPECT_EQ(t.Receive({"y"}), "y");
}

}  // namespace
