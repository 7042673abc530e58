// The sysop's terminal queue: what the terminal does not take waits in order; a terminal that
// stops reading costs a bounded queue, then nothing, until it reads again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/linux_display.h"

namespace {

// A terminal that takes up to `room` bytes per write (-1: gone).
struct FakeTerminal {
  long room = 1 << 20;
  std::string got;
  DisplayQueue::Writer Writer() {
    return [this](const char* data, size_t n) -> long {
      if (room < 0) return -1;
      const size_t take = std::min(n, static_cast<size_t>(room));
      got.append(data, take);
      return static_cast<long>(take);
    };
  }
};

TEST(DisplayQueue, WhatTheTerminalDoesNotTakeGoesOutLaterInOrder) {
  FakeTerminal term;
  DisplayQueue q(term.Writer(), 100);
  term.room = 3;
  q.Add("abcdef");  // a terminal that takes little at a time is written again until it refuses
  term.room = 0;
  q.Add("gh");
  EXPECT_TRUE(q.Pending());
  EXPECT_FALSE(q.Behind());
  term.room = 4;
  q.Flush();
  EXPECT_EQ(term.got, "abcdefgh");
  EXPECT_FALSE(q.Pending());
}

TEST(DisplayQueue, ATerminalThatStopsReadingIsDroppedAndBehindUntilItResumes) {
  FakeTerminal term;
  DisplayQueue q(term.Writer(), 10);
  term.room = 0;
  q.Add("0123456789");
  EXPECT_FALSE(q.Behind()) << "up to the limit bytes wait";
  q.Add("x");
  EXPECT_TRUE(q.Behind());
  EXPECT_FALSE(q.Pending()) << "the queue is dropped, not kept";
  EXPECT_EQ(q.Dropped(), 11u);
  term.room = 100;
  q.Add("lost");
  q.Flush();
  EXPECT_EQ(term.got, "") << "nothing is queued while behind";
  q.Resume();
  q.Add("whole picture");
  EXPECT_EQ(term.got, "whole picture");
}

TEST(DisplayQueue, AGoneTerminalTakesNothingMore) {
  FakeTerminal term;
  DisplayQueue q(term.Writer());
  term.room = -1;
  q.Add("abc");
  EXPECT_TRUE(q.Gone());
  EXPECT_FALSE(q.Pending());
}

}  // namespace
