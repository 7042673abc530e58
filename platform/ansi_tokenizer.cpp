#include "platform/ansi_tokenizer.h"

namespace {
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
}  // namespace

AnsiToken AnsiTokenizer::Feed(uint8_t c) {
  AnsiToken t;
  switch (state_) {
    case kGround:
      if (c == 27) {
        state_ = kEsc;
        return t;
      }
      t.kind = AnsiToken::kByte;
      t.byte = c;
      return t;
    case kEsc:
      if (c == '[') {
        state_ = kCsiStart;
        params_.clear();
        cut_ = false;
        return t;
      }
      state_ = c == 27 ? kEsc : kGround;
      t.kind = AnsiToken::kEscByte;
      t.byte = c;
      return t;
    case kCsiStart:
      if (IsDigit(c)) {
        params_ += static_cast<char>(c);
        state_ = kCsiParams;
        return t;
      }
      break;
    case kCsiParams:
      if (IsDigit(c) || c == ';') {
        if (params_.size() < kMaxParams)
          params_ += static_cast<char>(c);
        else
          cut_ = true;
        return t;
      }
      break;
  }
  state_ = kGround;
  t.kind = AnsiToken::kCsi;
  t.byte = c;
  t.params = params_;
  t.cut = cut_;
  return t;
}
