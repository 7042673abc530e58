// The front of the caller's input: a key, a whole escape sequence to drop, or an ESC that more
// bytes may still complete.
#include <gtest/gtest.h>

#include <string>

#include "door/caller_keys.h"

namespace {

CallerHead Classify(const std::string& s) {
  return ClassifyCallerInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

TEST(CallerKeys, SequencesAreReadUpToTheirFinalByte) {
  const struct {
    const char* name;
    std::string bytes;
    CallerInputHead kind;
    size_t length;
  } cases[] = {
      {"a letter", "B", CallerInputHead::kKey, 1},
      {"Down", "\x1b[B", CallerInputHead::kSequence, 3},
      {"Right, then a key", "\x1b[Cq", CallerInputHead::kSequence, 3},
      {"Right in SS3 form", "\x1bOC", CallerInputHead::kSequence, 3},
      {"F1 in SS3 form", "\x1bOP", CallerInputHead::kSequence, 3},
      {"Shift+F1 of old xterms", "\x1bO2P", CallerInputHead::kSequence, 4},
      {"Home", "\x1b[1~", CallerInputHead::kSequence, 4},
      {"F12", "\x1b[24~", CallerInputHead::kSequence, 5},
      {"Ctrl+Right", "\x1b[1;5C", CallerInputHead::kSequence, 6},
      {"F1 of the Linux console", "\x1b[[A", CallerInputHead::kSequence, 4},
      {"a lone ESC", "\x1b", CallerInputHead::kUnfinished, 1},
      {"ESC [ so far", "\x1b[", CallerInputHead::kUnfinished, 2},
      {"ESC [ 2 4 so far", "\x1b[24", CallerInputHead::kUnfinished, 4},
      {"ESC O so far", "\x1bO", CallerInputHead::kUnfinished, 2},
      {"ESC [ [ so far", "\x1b[[", CallerInputHead::kUnfinished, 3},
      {"ESC then a letter is ESC", "\x1b" "d", CallerInputHead::kKey, 1},
      {"ESC ESC is ESC", "\x1b\x1b[A", CallerInputHead::kKey, 1},
      {"a broken sequence ends before the byte that breaks it", "\x1b[2\r", CallerInputHead::kSequence, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CallerHead h = Classify(c.bytes);
    EXPECT_EQ(h.kind, c.kind);
    EXPECT_EQ(h.length, c.length);
  }
}

TEST(CallerKeys, ARunOfParametersLongerThanAnyKeyIsDroppedAtTheLimit) {
  const CallerHead h = Classify("\x1b[" + std::string(100, '1'));
  EXPECT_EQ(h.kind, CallerInputHead::kSequence);
  EXPECT_EQ(h.length, kMaxCallerSequence);
}

}  // namespace
