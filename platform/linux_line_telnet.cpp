// Telnet on a socket line, with libtelnet as the protocol parser. The door sees only the caller's
// bytes: every command and subnegotiation is taken out, IAC IAC is one 0xFF, and CR NUL and CR LF
// are one CR. Going out, 0xFF is doubled. The door offers to echo, to suppress go-ahead and
// binary both ways; libtelnet keeps the option states (RFC 1143), so options a board already
// agreed with the client are not argued over again and no exchange loops.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
// libtelnet's header uses size_t without including its definition.
#include <stddef.h>
#include <libtelnet.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/linux_line.h"

namespace {

constexpr uint8_t kIac = 0xFF;

int64_t MonotonicNowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
// What may still be owed to the caller (negotiation answers, the second half of a doubled 0xFF)
// when the line closes is given this long.
constexpr int kCloseFlushMs = 500;
// No subnegotiation a client sends (terminal type, window size, ...) comes near this, nor takes
// longer to arrive whole; one that is never closed would otherwise swallow everything the caller
// types until another IAC command. A short one (a window size cut off) ends at the time bound.
constexpr size_t kMaxSubnegotiationBytes = 512;
constexpr int64_t kMaxSubnegotiationMs = 1000;

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

class TelnetLine : public Line {
 public:
  TelnetLine(std::unique_ptr<Line> inner, std::function<int64_t()> now_ms)
      : inner_(std::move(inner)), now_ms_(std::move(now_ms)) {
    telnet_ = telnet_init(kOptions, &TelnetLine::OnEvent, 0, this);
    if (telnet_ != nullptr) {
      telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
      telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
      telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
      telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    }
    FlushOwed(0);
  }
  ~TelnetLine() override {
    FlushOwed(kCloseFlushMs);
    if (telnet_ != nullptr) telnet_free(telnet_);
  }
  TelnetLine(const TelnetLine&) = delete;
  TelnetLine& operator=(const TelnetLine&) = delete;

  bool Ready() const { return telnet_ != nullptr; }

  size_t ReadAvailable(uint8_t* buf, size_t max) override {
    // Never more raw bytes than room is left: what they give is at most as long, so everything
    // parsed is handed out now and nothing waits here unseen by the door's poll.
    while (data_.size() < max) {
      uint8_t raw[512];
      const size_t want = std::min(sizeof raw, max - data_.size());
      const size_t got = inner_->ReadAvailable(raw, want);
      if (got == 0) break;
      // A subnegotiation open for the time bound is given up: what comes now is the caller's.
      if (InSubnegotiation() && now_ms_() - sb_started_ms_ >= kMaxSubnegotiationMs) scan_ = Scan::kData;
      uint8_t kept[sizeof raw + 1];  // an IAC held back from the last read may go first
      const size_t n = DropSubnegotiations(raw, got, kept);
      telnet_recv(telnet_, reinterpret_cast<const char*>(kept), n);
    }
    FlushOwed(0);  // answers to what came in
    const size_t n = std::min(max, data_.size());
    std::copy(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(n), buf);
    data_.erase(0, n);
    return n;
  }

  size_t Write(const uint8_t* data, size_t n, int timeout_ms) override {
    // Bytes owed from before go first, so the stream keeps its order; the 0xFF whose pair they
    // end is counted once they have gone.
    if (!FlushOwed(timeout_ms)) return 0;
    size_t done = 0;
    if (pair_owed_) {
      pair_owed_ = false;
      if (n > 0 && data[0] == kIac) done = 1;
    }
    if (done == n) return done;
    std::string wire;
    wire.reserve(n + n / 8);
    for (size_t i = done; i < n; ++i) {
      wire.push_back(static_cast<char>(data[i]));
      if (data[i] == kIac) wire.push_back(static_cast<char>(kIac));
    }
    const size_t sent = inner_->Write(reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), timeout_ms);
    // Count the door's bytes that went out whole. A doubled 0xFF cut in two owes its second half
    // and is not counted yet: the sender still holds it, so it keeps asking the line for room
    // and offers it again, and the half goes out then even if the door sends nothing more.
    for (size_t pos = 0; done < n; ++done) {
      const size_t size = data[done] == kIac ? 2 : 1;
      if (pos + size > sent) {
        if (pos < sent) {
          owed_.push_back(static_cast<char>(kIac));
          pair_owed_ = true;
        }
        break;
      }
      pos += size;
    }
    return done;
  }

  bool Carrier() override { return inner_->Carrier(); }
  void SetParams(int32_t rate, int data_bits, int parity, int stop_bits) override {
    inner_->SetParams(rate, data_bits, parity, stop_bits);
  }
  int PollFd() const override { return inner_->PollFd(); }
  int WriteFd() const override { return inner_->WriteFd(); }
  int64_t OutputQueued(bool* exact) override { return inner_->OutputQueued(exact); }

 private:
  static void OnEvent(telnet_t*, telnet_event_t* event, void* user) {
    auto* self = static_cast<TelnetLine*>(user);
    switch (event->type) {
      case TELNET_EV_DATA:
        self->TakeData(event->data.buffer, event->data.size);
        break;
      case TELNET_EV_SEND:
        self->owed_.append(event->data.buffer, event->data.size);
        break;
      default:
        // Commands, negotiations (answered by libtelnet from kOptions), subnegotiations, and
        // protocol errors from a confused client: none of it is the caller's input.
        break;
    }
  }

  void TakeData(const char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      const char c = bytes[i];
      if (after_cr_) {
        after_cr_ = false;
        if (c == '\0' || c == '\n') continue;  // CR NUL and CR LF are the Enter key once
      }
      data_.push_back(c);
      if (c == '\r') after_cr_ = true;
    }
  }

  // The door asks for no option that has a subnegotiation, so none reaches libtelnet: it would
  // start inflating everything after a client's IAC SB COMPRESS2, although nobody agreed to it (a
  // caller could make the rest of the session unreadable, differently for every way the reads are
  // cut), and how it takes a subnegotiation cut short depends on the option. IAC SB, the option,
  // its data and IAC SE are dropped here; one cut short by another command ends there, and that
  // command goes with it; one longer than kMaxSubnegotiationBytes, or still open a second after
  // it began, is given up, and what follows is the caller's input again. The rest goes on as sent, to at most one byte more than came in (an
  // IAC held back from the last read, until the byte after it tells whether SB follows).
  size_t DropSubnegotiations(const uint8_t* in, size_t n, uint8_t* out) {
    constexpr uint8_t kSe = 0xF0, kSb = 0xFA, kWill = 0xFB;
    // WILL, WONT, DO and DONT take an option byte, which may itself be 0xFF.
    auto takes_option = [](uint8_t command) { return command >= kWill && command != kIac; };
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = in[i];
      if (InSubnegotiation()) {
        if (++sb_length_ > kMaxSubnegotiationBytes) scan_ = Scan::kData;  // never closed: given up
      }
      switch (scan_) {
        case Scan::kData:
          if (b == kIac)
            scan_ = Scan::kIac;
          else
            out[kept++] = b;
          break;
        case Scan::kIac:
          if (b == kSb) {
            scan_ = Scan::kSbOption;
            break;
          }
          out[kept++] = kIac;
          out[kept++] = b;
          scan_ = takes_option(b) ? Scan::kOption : Scan::kData;
          break;
        case Scan::kOption:
          out[kept++] = b;
          scan_ = Scan::kData;
          break;
        case Scan::kSbOption:  // the option byte is taken whatever it is, even 0xFF
          scan_ = Scan::kSbData;
          sb_length_ = 0;
          sb_started_ms_ = now_ms_();
          break;
        case Scan::kSbData:
          if (b == kIac) scan_ = Scan::kSbIac;
          break;
        case Scan::kSbIac:  // IAC SE ends it, IAC IAC is a 0xFF of its data
          scan_ = b == kSe ? Scan::kData : b == kIac ? Scan::kSbData : b == kSb ? Scan::kSbOption
                  : takes_option(b) ? Scan::kDropOption : Scan::kData;
          break;
        case Scan::kDropOption:
          scan_ = Scan::kData;
          break;
      }
    }
    return kept;
  }

  bool InSubnegotiation() const { return scan_ == Scan::kSbData || scan_ == Scan::kSbIac; }

  // Sends what is owed; true when nothing is left owing.
  bool FlushOwed(int timeout_ms) {
    if (owed_.empty()) return true;
    const size_t w = inner_->Write(reinterpret_cast<const uint8_t*>(owed_.data()), owed_.size(), timeout_ms);
    owed_.erase(0, w);
    return owed_.empty();
  }

  std::unique_ptr<Line> inner_;
  telnet_t* telnet_ = nullptr;
  std::string data_;  // the caller's bytes, parsed, not yet handed out
  std::string owed_;  // protocol bytes not yet taken by the line
  bool pair_owed_ = false;  // owed_ ends with the second half of the door's next 0xFF
  bool after_cr_ = false;
  std::function<int64_t()> now_ms_;
  size_t sb_length_ = 0;  // bytes of the subnegotiation being dropped
  int64_t sb_started_ms_ = 0;  // when its data began to come
  enum class Scan { kData, kIac, kOption, kSbOption, kSbData, kSbIac, kDropOption } scan_ = Scan::kData;
};

}  // namespace

std::unique_ptr<Line> MakeTelnetLine(std::unique_ptr<Line> inner, std::string* error,
                                     std::function<int64_t()> now_ms) {
  if (!now_ms) now_ms = MonotonicNowMs;
  auto line = std::make_unique<TelnetLine>(std::move(inner), std::move(now_ms));
  if (!line->Ready()) {
    if (error) *error = "cannot set up telnet on the line";
    return nullptr;
  }
  return line;
}
