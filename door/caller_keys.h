// The caller's escape sequences, read whole. Terminals send cursor and function keys as CSI
// (ESC [ ... final) or SS3 (ESC O final) sequences; none of them is a key of the game, and their
// letters must never reach a menu. Pure: the bytes waiting in, what their front is out.
#pragma once

#include <cstddef>
#include <cstdint>

enum class CallerInputHead {
  kKey,         // the first byte is a key by itself (ESC too, when a key other than [ or O follows)
  kSequence,    // the first `length` bytes are one escape sequence (or a broken one): drop them
  kUnfinished,  // an ESC that more bytes may still complete
};

struct CallerHead {
  CallerInputHead kind;
  size_t length;
};

// Longest sequence read whole; a longer run of parameters is nobody's key and is dropped.
constexpr size_t kMaxCallerSequence = 32;

// n > 0: what the front of the waiting bytes is.
CallerHead ClassifyCallerInput(const uint8_t* bytes, size_t n);
