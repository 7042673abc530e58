// The one reader of ANSI escape sequences, shared by the local interpreter (what the sysop sees)
// and the model of the caller's screen (what the door knows the caller sees). It cuts a byte
// stream into plain bytes, ESC followed by another byte, and control sequences "ESC [ params
// final", by the rules of the door's own interpreter: right after "ESC [" any byte but a digit
// ends the sequence; after a digit any byte but a digit or ';' does. Each reader decides what a
// token means to it. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct AnsiToken {
  enum Kind : uint8_t {
    kNone,     // inside a sequence: nothing yet
    kByte,     // a byte outside any sequence (ESC never)
    kEscByte,  // ESC and then `byte`, which is not '[' (after ESC ESC a sequence may still follow)
    kCsi,      // ESC [ `params` `byte`
  };
  Kind kind = kNone;
  uint8_t byte = 0;
  // kCsi: the digits and ';' between "ESC [" and the final byte; valid until the next Feed. Empty
  // when the final byte came right after the '['.
  std::string_view params;
  bool cut = false;  // kCsi: parameter bytes past the ones a sequence keeps were dropped
};

class AnsiTokenizer {
 public:
  // A sequence is a counted string of 255 bytes, "ESC [" included: what does not fit is not kept.
  static constexpr size_t kMaxParams = 253;

  AnsiToken Feed(uint8_t c);
  bool InSequence() const { return state_ != kGround; }
  // The bytes of the sequence being read ("ESC [" and its parameters so far), for checks.
  size_t PendingSize() const { return state_ == kGround ? 0 : state_ == kEsc ? 1 : 2 + params_.size(); }

 private:
  enum State : uint8_t { kGround, kEsc, kCsiStart, kCsiParams };
  State state_ = kGround;
  std::string params_;
  bool cut_ = false;
};
