// The real vellora with its caller on a socket, reached by terminals that answer its question about
// their character set as real ones do (libvterm decoding UTF-8, libvterm showing code page 437)
// and by one that never answers. The title each shows is held against what a code page 437
// terminal shows of a door told --charset=cp437.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/nodes/node_harness.h"

namespace {

enum class Term { kUtf8, kCp437, kSilent };

struct Call {
  std::string got;  // everything the caller received up to the title's version line
  VtermScreen vt;
};

// Starts a door on `charset` and reads as `term` until the title's version line has come.
void CallUntilTitle(const std::string& charset, Term term, Call* call) {
  TempDir game;
  nodes::Node node;
  node.drop = game.path() + "/node1";
  std::string error;
  ASSERT_TRUE(node.Start(game.path(), "GAP", "DOOR.SYS", nodes::DoorSys("Ada Lovelace", 1),
                         {"--seed=7", "--charset=" + charset}, &error))
      << error;
  const int64_t end = nodes::NowMs() + nodes::kPatienceMs;
  while (call->got.find("v1.4") == std::string::npos && nodes::NowMs() < end) {
    pollfd p[2] = {{node.fd, POLLIN, 0}, {node.door.master_fd(), POLLIN, 0}};
    if (::poll(p, 2, 50) <= 0) continue;
    if (p[1].revents) node.door.ReadFor(1);  // the sysop's screen must not fill
    if (!(p[0].revents & (POLLIN | POLLHUP))) continue;
    char buf[8192];
    const ssize_t n = ::read(node.fd, buf, sizeof buf);
    ASSERT_GT(n, 0) << "the door hung up";
    const std::string_view bytes(buf, static_cast<size_t>(n));
    call->got.append(bytes);
    term == Term::kUtf8 ? call->vt.FeedUtf8(bytes) : call->vt.Feed(bytes);
    const std::string replies = call->vt.TakeReplies();
    if (term != Term::kSilent && !replies.empty()) node.Send(replies);
  }
  ASSERT_NE(call->got.find("v1.4"), std::string::npos) << "no title";
  // The rest of the version line, then the title is whole.
  call->got.resize(call->got.find("v1.4") + 4);
  node.HangUp();
}

TEST(CharsetCaller, EachTerminalSeesTheTitleAsACodePage437OneDoes) {
  Call want;
  CallUntilTitle("cp437", Term::kCp437, &want);
  VtermScreen want_vt;
  want_vt.Feed(want.got);
  struct Case {
    const char* name;
    Term term;
    const char* question;  // what a code page 437 caller gets before the door's own bytes
  } const cases[] = {
      {"UTF-8 terminal", Term::kUtf8, nullptr},
      {"code page 437 terminal", Term::kCp437, "\x1b[6n\x1b[1;1H\xC2\xA0\x1b[6n\x1b[1;1H  \x1b[1;1H"},
      {"never answers", Term::kSilent, "\x1b[6n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The door waits about a second for the answers. On a machine whose every core is busy this
    // test may answer later than that, so an answering terminal calls up to three times.
    std::string failure;
    for (int attempt = 0; attempt < (c.term == Term::kSilent ? 1 : 3); ++attempt) {
      Call call;
      CallUntilTitle("auto", c.term, &call);
      if (c.question != nullptr) {
        failure = call.got == c.question + want.got ? "" : "bytes differ: " + call.got.substr(0, 64);
      } else {
        VtermScreen got_vt;
        got_vt.FeedUtf8(call.got);
        int wrong = 0;
        for (int row = 1; row <= 25; ++row)
          for (int col = 1; col <= 80; ++col) wrong += !(got_vt.At(col, row) == want_vt.At(col, row));
        failure = wrong == 0 ? "" : std::to_string(wrong) + " wrong cells\n" + got_vt.Render();
      }
      if (failure.empty()) break;
    }
    EXPECT_EQ(failure, "");
  }
}

}  // namespace
