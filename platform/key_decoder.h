// Turns the bytes a terminal sends for keys into the PC keyboard's form: an ordinary key is its
// code page 437 byte, an extended key is 0 followed by its scan code. Pure: bytes and times in,
// key bytes out, so it is tested without a terminal.
//
// Understood: xterm, VT220, rxvt and Linux-console cursor and function keys (CSI and SS3 forms,
// with xterm modifier parameters), ESC + key as Alt + key, Backspace sent as DEL, UTF-8 (or
// Latin-1) characters. A lone ESC becomes 27 once nothing has followed it for kEscTimeoutMs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cp437.h"

namespace pckey {
// Scan codes the door acts on, and a few more.
constexpr uint8_t kF1 = 0x3B, kF6 = 0x40, kF7 = 0x41, kF9 = 0x43, kF10 = 0x44, kF11 = 0x85, kF12 = 0x86;
constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D, kEnd = 0x4F;
constexpr uint8_t kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
constexpr uint8_t kAltD = 0x20;
}  // namespace pckey

class KeyDecoder {
 public:
  static constexpr int64_t kEscTimeoutMs = 50;

  // `utf8`: characters above ASCII arrive as UTF-8; otherwise each high byte is Latin-1.
  explicit KeyDecoder(bool utf8 = true) : use_utf8_(utf8) {}

  // Feeds one byte that arrived at `now_ms`; completed keys are appended to *out.
  void Feed(uint8_t byte, int64_t now_ms, std::string* out);
  // Gives up on an unfinished sequence that has waited kEscTimeoutMs: what it held is emitted
  // (a lone ESC as 27, ESC + key as Alt + key). Call when input is quiet.
  void Flush(int64_t now_ms, std::string* out);
  // Emits whatever is pending regardless of time.
  void FlushNow(std::string* out);
  // True while a sequence is unfinished; Deadline() is when Flush will give it up.
  bool Pending() const { return state_ != State::kGround || utf8_.Pending(); }
  int64_t Deadline() const { return last_ms_ + kEscTimeoutMs; }

 private:
  enum class State { kGround, kEsc, kCsi, kSs3, kCsiBracket };
  void Ground(uint8_t byte, std::string* out);
  void FinishCsi(uint8_t final_byte, std::string* out);
  void FinishSs3(uint8_t final_byte, std::string* out);

  bool use_utf8_;
  State state_ = State::kGround;
  std::string params_;  // CSI/SS3 parameter and intermediate bytes
  bool overlong_ = false;
  Utf8Decoder utf8_;
  int64_t last_ms_ = 0;
};

// The Alt + key scan code of an ASCII key (letters either case, digits, punctuation), or 0.
uint8_t AltScanCode(uint8_t ascii);
