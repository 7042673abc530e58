#include "door/caller_keys.h"

namespace {

constexpr uint8_t kEsc = 27;

bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameterOrIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x3F; }

// From `i` on: parameter and intermediate bytes, then a final byte. A byte that can be neither
// ends a broken sequence before it (that byte is the caller's next key).
CallerHead Body(const uint8_t* bytes, size_t n, size_t i) {
  for (; i < n; ++i) {
    if (i >= kMaxCallerSequence) return {CallerInputHead::kSequence, i};
    const uint8_t b = bytes[i];
    if (IsFinal(b)) return {CallerInputHead::kSequence, i + 1};
    if (!IsParameterOrIntermediate(b)) return {CallerInputHead::kSequence, i};
  }
  return {CallerInputHead::kUnfinished, n};
}

}  // namespace

CallerHead ClassifyCallerInput(const uint8_t* bytes, size_t n) {
  if (bytes[0] != kEsc) return {CallerInputHead::kKey, 1};
  if (n == 1) return {CallerInputHead::kUnfinished, 1};
  if (bytes[1] == 'O') return Body(bytes, n, 2);  // SS3: xterm's F1-F4, keypad and cursor keys
  if (bytes[1] != '[') return {CallerInputHead::kKey, 1};
  // The Linux console sends F1-F5 as ESC [ [ A to ESC [ [ E.
  if (n >= 3 && bytes[2] == '[') {
    if (n == 3) return {CallerInputHead::kUnfinished, 3};
    return {CallerInputHead::kSequence, IsFinal(bytes[3]) ? size_t{4} : size_t{3}};
  }
  return Body(bytes, n, 2);
}
