// The sysop's log (--log=FILE) and the caller's name (--name=), through start-up as main runs it,
// on the simulated platform (which has a console: the log is kept all the same).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/caller_data.h"
#include "door/config.h"
#include "door/ending.h"
#include "door/output.h"
#include "door/startup.h"
#include "door/sysop_log.h"
#include "tests/support/door_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_visit.h"

namespace {

// A fixed time makes whole log lines comparable. Hour, minute and second have one digit here, so
// the stamp 09:05:03 also shows the padding with zeros.
const WallClock kMorning{2026, 12, 21, 9, 5, 3};

// Returns what the parser returns, so a test can expect a refusal and then look at the code. The
// pointers in argv are taken once storage is complete and are valid during this call only.
bool Parse(std::vector<std::string> args, int* code) {
  std::vector<std::string> storage = {"vellora"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), TestDoor().config, code);
}

// One start: options parsed, then the body (DoorStart, and whatever follows) run as main runs it.
int StartAndRun(DoorHarness& h, std::vector<std::string> args, const std::function<void()>& body) {
  // Set before parsing, because the parser can write to the log itself and that line is stamped
  // too.
  h.sim.SetWallClock(kMorning);
  int code = -1;
  EXPECT_TRUE(Parse(std::move(args), &code));
  return h.Run(body);
}

std::string DoorSys(int node, const std::string& real, const std::string& alias) {
  std::vector<std::string> l(38, "");
  l[0] = "COM0:";
  l[1] = "0";
  l[3] = std::to_string(node);
  l[9] = real;
  l[14] = "10";
  l[18] = "60";
  l[19] = "GR";
  l[35] = alias;
  std::string s;
  for (const std::string& x : l) s += x + "\r\n";
  return s;
}

TEST(SysopLog, StartUpErrorsSysopLinesAndReportsAreAppendedWithDateTimeAndNode) {
  TempDir dir;
  dir.Write("door.cfg", "GAP\r\nnodeX1\r\nB\r\nS\r\n0\r\n");
  {
    // The first start fails before a drop file is read, so the node is not known and the stamp
    // shows a question mark.
    DoorHarness h;  // no DOOR.SYS in nodeX1 yet
    EXPECT_EQ(StartAndRun(h, {"door.cfg", "--log=vellora.log"}, [] { DoorStart(TestDoor()); }), 0);
  }
  const std::string first = "2026-12-21 09:05:03 node ?: ERROR: nodeX1/DOOR.SYS not found!\n";
  EXPECT_EQ(dir.Read("vellora.log"), first) << "one line, no bells, the path as configured";

  dir.Write("nodeX1/DOOR.SYS", DoorSys(3, "Ada Lovelace", "countess"));
  {
    DoorHarness h;
    const int code = StartAndRun(h, {"door.cfg", "--log=vellora.log"}, [] {
      DoorStart(TestDoor());
      // The log gathers the pieces until the line end and applies the backspace: "cannot rea",
      // then x taken back, then "d it" gives "cannot read it". The leading mark and its blank are
      // left out of the log.
      LocalConsoleWrite(TestDoor(), "\xFE Stats.Dat: cannot rea");
      LocalConsoleWrite(TestDoor(), "x\bd it; playing on\r\n");  // a line written in pieces, with a backspace
      FailRunTime("Run-time error: cannot write Vellora.Dat (No space left on device)");
    });
    EXPECT_EQ(code, 1);
  }
  // The second start must add to the file and keep the first line. Its stamps carry node 3, read
  // from the drop file by then.
  EXPECT_EQ(dir.Read("vellora.log"), first +
                                         "2026-12-21 09:05:03 node 3: Stats.Dat: cannot read it; playing on\n"
                                         "2026-12-21 09:05:03 node 3: Run-time error: cannot write Vellora.Dat (No "
                                         "space left on device)\n");
}

TEST(SysopLog, TheCommandLineErrorsAreInItToo) {
  TempDir dir;
  DoorHarness h;
  h.sim.SetWallClock(kMorning);
  int code = -1;
  // The unknown option stands before --log, yet its error must reach the log. The log's name
  // therefore has to be known before the error is reported.
  EXPECT_FALSE(Parse({"door.cfg", "--bogus", "--log=vellora.log"}, &code));
  EXPECT_EQ(code, 2);
  EXPECT_EQ(dir.Read("vellora.log"), "2026-12-21 09:05:03 node ?: unknown option --bogus (see vellora --help)\n");
  // Known options with an empty or unknown value are refused as well, with the same code 2.
  for (const char* bad : {"--log=", "--name=handle", "--name="}) {
    EXPECT_FALSE(Parse({"door.cfg", bad}, &code)) << bad;
    EXPECT_EQ(code, 2) << bad;
  }
}

TEST(SysopLog, ALogThatCannotBeOpenedIsSaidAndTheDoorGoesOn) {
  // Longer than a row: the screen shows it on two.
  const std::string said = "\xFE The log 'no/such/dir/vellora.log' cannot be opened (No such file or directory)";
  TempDir dir;
  dir.Write("door.cfg", "GAP\r\nnode1\r\nB\r\nS\r\n0\r\n");
  dir.Write("node1/DOOR.SYS", DoorSys(2, "Ada Lovelace", "countess"));
  {
    DoorHarness h;
    bool started = false;
    EXPECT_EQ(StartAndRun(h, {"door.cfg", "--log=no/such/dir/vellora.log"},
                          [&] {
                            DoorStart(TestDoor());
                            started = true;
                          }),
              0);
    EXPECT_TRUE(started);
    // The end of the message is looked for on its own, apart from the reason given before it.
    EXPECT_NE(h.LocalText().find(": playing on without it"), std::string::npos) << h.LocalText();
    // After the screen was cleared for the visit, so the sysop sees it.
    EXPECT_NE(h.LocalText().find(said), std::string::npos) << h.LocalText();
  }
  {
    // Before a start-up error that comes first.
    DoorHarness h;
    EXPECT_EQ(StartAndRun(h, {"nope.cfg", "--log=no/such/dir/vellora.log"}, [] { DoorStart(TestDoor()); }), 0);
    const std::string text = h.LocalText();
    const size_t at = text.find(said);
    EXPECT_NE(at, std::string::npos) << text;
    // The warning must not be lost when the start fails for another reason, so it has to stand
    // above the configuration error.
    EXPECT_LT(at, text.find("ERROR: Unable to open file 'nope.cfg'!")) << text;
  }
}

// A FIFO as the log (a sysop's pipe into their own logger) never holds the door up: with no reader
// it cannot be opened, and one whose reader stops taking lines is dropped, said once.
TEST(SysopLog, AFifoNobodyReadsNeverHoldsTheDoorUp) {
  TempDir dir;
  dir.Write("door.cfg", "GAP\r\nnode1\r\nB\r\nS\r\n0\r\n");
  dir.Write("node1/DOOR.SYS", DoorSys(2, "Ada Lovelace", "countess"));
  ASSERT_EQ(::mkfifo((dir.path() + "/log.fifo").c_str(), 0600), 0);
  {
    DoorHarness h;
    bool started = false;
    EXPECT_EQ(StartAndRun(h, {"door.cfg", "--log=log.fifo"},
                          [&] {
                            DoorStart(TestDoor());
                            started = true;
                          }),
              0);
    EXPECT_TRUE(started);
    EXPECT_NE(h.LocalText().find("The log 'log.fifo' cannot be opened (No such device or address)"), std::string::npos)
        << h.LocalText();
  }
  const int reader = ::open((dir.path() + "/log.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  DoorHarness h;
  int lines = 0;
  EXPECT_EQ(StartAndRun(h, {"door.cfg", "--log=log.fifo"},
                        [&] {
                          DoorStart(TestDoor());
                          // The reader takes nothing: the pipe fills, and the log is let go.
                          for (; lines < 20000 && SysopLogIsOpen(); ++lines)
                            LocalConsoleWriteLn(TestDoor(), "\xFE Stats.Dat: cannot read it; playing on");
                          LocalConsoleWriteLn(TestDoor(), "\xFE Stats.Dat: cannot read it; playing on");
                        }),
            0);
  EXPECT_LT(lines, 20000);
  const std::string text = h.LocalText();
  const std::string said = "The log 'log.fifo' is not being read: playing on without it";
  const size_t at = text.find(said);
  EXPECT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find(said, at + 1), std::string::npos) << "said once";
  // What the reader got is whole lines.
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(reader);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), '\n');
  for (size_t from = 0, end; from < got.size(); from = end + 1) {
    end = got.find('\n', from);
    ASSERT_EQ(got.compare(from, end - from, "2026-12-21 09:05:03 node 2: Stats.Dat: cannot read it; playing on"), 0)
        << got.substr(from, 80);
  }
}

TEST(CallerName, AliasKeysTheCallerWhenAskedAndTheRealNameOtherwise) {
  TempDir dir;
  dir.Write("door.cfg", "GAP\r\nnode1\r\nB\r\nS\r\n0\r\n");
  // The drop file has a name in small letters here and is found all the same; the error further
  // down shows it in that form.
  dir.Write("node1/door.sys", DoorSys(2, "Ada Lovelace", "countess"));
  const struct {
    std::vector<std::string> args;
    const char* name;
  } cases[] = {{{"door.cfg"}, "Ada Lovelace"},
               {{"door.cfg", "--name=real"}, "Ada Lovelace"},
               {{"door.cfg", "--name=alias"}, "countess"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args.back());
    DoorHarness h;
    std::string status;
    EXPECT_EQ(StartAndRun(h, k.args,
                          [&] {
                            DoorStart(TestDoor());
                            // Taken inside the body, because the exit handler clears the status
                            // rows before Run returns.
                            status = h.LocalRow(24);
                          }),
              0);
    EXPECT_EQ(TestDoor().caller.CallerName, k.name);
    // rfind with position 0 matches at the start of the row only. The blank after the name rules
    // out a longer name with the same beginning.
    EXPECT_EQ(status.rfind(std::string(" ") + k.name + " ", 0), 0u) << status;
  }
  // A board that gives no alias: --name=alias cannot key the caller, and says so.
  dir.Write("node1/door.sys", DoorSys(2, "Ada Lovelace", ""));
  DoorHarness h;
  EXPECT_EQ(StartAndRun(h, {"door.cfg", "--name=alias"}, [] { DoorStart(TestDoor()); }), 0);
  EXPECT_NE(h.LocalText().find("ERROR: node1/door.sys gives no alias (line 36) for --name=alias!"), std::string::npos)
      << h.LocalText();
}

}  // namespace
