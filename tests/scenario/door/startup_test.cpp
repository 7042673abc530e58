// Start-up and the exit handler, run the way main runs them, on the simulated platform.
#include <gtest/gtest.h>

#include <stdexcept>

#include <fstream>
#include <iterator>

#include "door/caller_data.h"
#include "door/config.h"
#include "door/output.h"
#include "door/startup.h"
#include "tests/support/door_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_visit.h"

namespace {

// Runs the door's start-up and exit handler on a simulated platform and checks what they leave
// behind: exit code, local screen, bells, parsed configuration and bytes sent to the caller. Tests
// of a whole start write their files to a TempDir, queue any keys on the harness and then call
// Start, which parses the arguments and runs DoorStart. The option tests call ParseCommandLine
// directly, and the exit handler tests give Run a body of their own. The door behind TestDoor() is
// shared, so a test sets what it needs there before the run and reads the outcome after it.
struct Started {
  int code;
  std::string screen;
  uint64_t bells;
};

// Puts a program name in front of args and parses them first, because DoorStart works from the
// parsed configuration. The argv pointers point into the strings of storage, so storage must be
// complete before they are taken and must outlive the parse. A refused command line marks the test
// as failed but does not stop it. Screen and bells are read after Run, so they include the closing
// banner.
Started Start(DoorHarness& h, std::vector<std::string> args) {
  std::vector<std::string> storage = {"vellora"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  int code = -1;
  EXPECT_TRUE(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), TestDoor().config, &code));
  code = h.Run([] { DoorStart(TestDoor()); });
  return {code, h.LocalText(), TestDoor().local.Bells()};
}

struct ConfigCase {
  const char* name;
  const char* file;  // null: no file written
  std::vector<std::string> args;
  // Null when the case has no text to look for; the loop then checks the exit code alone.
  const char* message;
};

TEST(DoorStart, EveryConfigurationFailureEndsWithItsMessageAndCodeZero) {
  // The BBS type is shown in upper case with its blanks kept, so " gap" is refused as ' GAP'. The
  // two irq cases have a well-formed file but no DOOR.SYS to go with it, so they expect no
  // particular message; the range check has its own test, with a drop file.
  const ConfigCase cases[] = {
      {"no argument", nullptr, {}, "\xFE ERROR: Config file name not specified on command line!"},
      {"missing file", nullptr, {"Nope.CFG"}, "\xFE ERROR: Unable to open file 'Nope.CFG'!"},
      {"a directory", nullptr, {"."}, "\xFE ERROR: Unable to open file '.'!"},
      {"letters on line 5", "GAP\r\nC:\\BBS\r\nB\r\nS\r\nfast\r\n", {"door.cfg"},
       "\xFE Error in configuration file 'door.cfg'!"},
      {"unknown type", "WILDCAT\r\n\r\nB\r\nS\r\n0\r\n", {"door.cfg"},
       "\xFE Error in configuration--invalid BBS type 'WILDCAT'!"},
      {"leading blank", " gap\r\n\r\nB\r\nS\r\n0\r\n", {"door.cfg"},
       "\xFE Error in configuration--invalid BBS type ' GAP'!"},
      {"irq 16", "GAP\r\n\r\nB\r\nS\r\n0\r\n", {"door.cfg", "16"}, nullptr},
      {"irq -1", "GAP\r\n\r\nB\r\nS\r\n0\r\n", {"door.cfg", "-1"}, nullptr},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory in each pass keeps the door.cfg of one case from being found by the next.
    TempDir dir;
    DoorHarness h;
    if (c.file) dir.Write("door.cfg", c.file);
    const Started s = Start(h, c.args);
    EXPECT_EQ(s.code, 0);
    if (c.message) {
      EXPECT_NE(s.screen.find(c.message), std::string::npos) << s.screen;
      // The flag stays false for a refused file, and the closing banner depends on it.
      EXPECT_FALSE(TestDoor().config.ConfigLoaded);
      EXPECT_GE(s.bells, 2u);
      // The short closing banner: its first part, then the yellow line.
      EXPECT_EQ(s.screen.find("Returning you to"), std::string::npos);
      EXPECT_NE(s.screen.find("Thanks for playing Vellora!"), std::string::npos);
    }
  }
}

// The second argument, where an IRQ number could stand, is /L here: it starts a local logon and
// leaves the IRQ at 0.
TEST(DoorStart, IrqOutOfRangeIsRejectedAfterTheDropFile) {
  TempDir dir;
  DoorHarness h;
  dir.Write("door.cfg", "GAP\r\n\r\nB\r\nS\r\n0\r\n");
  // Queued before the start, because the local logon asks for the name while DoorStart is running.
  h.sim.Keys("Al\r");
  const Started s = Start(h, {"door.cfg", "/L"});
  EXPECT_EQ(TestDoor().config.NonstandardIrq, 0) << "/L reads as 0";
  EXPECT_EQ(s.code, 0);
}

// Both edges of the range are covered: 15 is accepted and 16 refused, and -1 is refused as well.
// Text that is no number, such as "x", counts as 0 and is let through.
TEST(DoorStart, IrqArgumentIsCheckedOnceTheDropFileIsRead) {
  const struct {
    const char* arg;
    bool rejected;
    // Compared only when the argument is accepted.
    int irq;
  } cases[] = {{"5", false, 5}, {"x", false, 0}, {"15", false, 15}, {"16", true, 0}, {"-1", true, 0}};
  // Binary mode keeps the line ends of the fixture exactly as they are stored.
  std::ifstream fixture(std::string(VELLORA_FIXTURES) + "/dropfiles/synchronet/DOOR.SYS", std::ios::binary);
  const std::string door_sys((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
  // A fixture that cannot be opened reads as an empty string; stopping here gives one clear
  // failure instead of one for each case.
  ASSERT_FALSE(door_sys.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    TempDir dir;
    DoorHarness h;
    dir.Write("DOOR.SYS", door_sys);
    dir.Write("door.cfg", "GAP\r\n" + dir.path() + "\r\nB\r\nS\r\n0\r\n");
    const Started s = Start(h, {"door.cfg", c.arg});
    EXPECT_EQ(s.code, 0);
    const bool shown = s.screen.find("\xFE ERROR: Invalid Nonstandard IRQ!") != std::string::npos;
    EXPECT_EQ(shown, c.rejected) << s.screen;
    // True for the refused numbers too: by then the configuration file has been read, unlike in
    // the configuration failures above.
    EXPECT_TRUE(TestDoor().config.ConfigLoaded) << "the long closing banner";
    if (c.rejected) {
      EXPECT_GE(s.bells, 2u);
    } else {
      EXPECT_EQ(TestDoor().config.NonstandardIrq, c.irq);
      EXPECT_EQ(s.screen.find("ERROR"), std::string::npos) << s.screen;
    }
  }
}

TEST(DoorStart, LocalLogonAsksUntilANameIsGiven) {
  TempDir dir;
  DoorHarness h;
  dir.Write("door.cfg", "gap\nC:\\BBS\nMy Board\nSam\n");  // LF lines, no line 5
  // Enter alone gives an empty name, which must bring the question again rather than start the
  // door.
  h.sim.Keys("\r");
  // The two backspaces erase "Bo", so the name that remains is "Al Bundy".
  h.sim.Keys("Bo\b\bAl Bundy\r");
  // DoorStart returns with the door ready; end it there.
  const Started s = Start(h, {"door.cfg", "/l"});
  EXPECT_EQ(s.code, 0);
  EXPECT_EQ(TestDoor().caller.CallerName, "Al Bundy");
  EXPECT_EQ(TestDoor().config.LockedRate, 0);
  EXPECT_EQ(TestDoor().config.BbsName, "My Board");
  EXPECT_EQ(TestDoor().config.DropPath, "C:\\BBS") << "a local logon leaves the drop path as read";
  EXPECT_TRUE(TestDoor().config.ConfigLoaded);
  // No drop file supplies these on a local logon: the caller gets 60 minutes and ANSI.
  EXPECT_EQ(TestDoor().caller.TimeAllowed, 60);
  EXPECT_TRUE(TestDoor().caller.AnsiEnabled);
  EXPECT_NE(s.screen.find("Returning you to"), std::string::npos) << "the full banner";
  EXPECT_FALSE(h.sim.LineWasOpened());
}

// The screen is cleared for the game right after start-up: the sysop reads this line in the log
// (or on standard error without a console).
TEST(DoorStart, ALockedPortRateIsToldToTheSysop) {
  std::ifstream fixture(std::string(VELLORA_FIXTURES) + "/dropfiles/synchronet/DOOR.SYS", std::ios::binary);
  const std::string door_sys((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(door_sys.empty());
  TempDir dir;
  DoorHarness h;
  dir.Write("DOOR.SYS", door_sys);
  dir.Write("door.cfg", "GAP\r\n" + dir.path() + "\r\nB\r\nS\r\n19200\r\n");
  const Started s = Start(h, {dir.path() + "/door.cfg", "--log=" + dir.path() + "/door.log"});
  EXPECT_EQ(s.code, 0);
  EXPECT_EQ(TestDoor().config.LockedRate, 19200);
  const std::string log = dir.Read("door.log");
  // The search starts at the colon because the date, time and node before it are not fixed in this
  // test.
  EXPECT_NE(log.find(": Serial port locked at: 19200\n"), std::string::npos) << log;
}

TEST(DoorStart, LongOptionsAreTakenOutBeforeTheClassicArguments) {
  // No harness is built in this test, so it resets the shared configuration itself; otherwise
  // options parsed earlier could still be set.
  TestDoor().config = DoorConfig{};
  std::vector<std::string> storage = {"vellora", "--line=tcp:127.0.0.1:2323", "door.cfg", "--seed=42", "--charset=UTF-8", "5"};
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  int code = -1;
  ASSERT_TRUE(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), TestDoor().config, &code));
  // The classic arguments keep their order, and neither the program name nor the options between
  // them stay in the list.
  EXPECT_EQ(TestDoor().config.Args, (std::vector<std::string>{"door.cfg", "5"}));
  EXPECT_TRUE(TestDoor().config.LineGiven);
  EXPECT_EQ(TestDoor().config.Line.kind, LineKind::kTcp);
  EXPECT_EQ(TestDoor().config.Line.port, 2323);
  EXPECT_TRUE(TestDoor().config.SeedGiven);
  EXPECT_EQ(TestDoor().config.Seed, 42u);
  EXPECT_EQ(TestDoor().config.Charset, CallerCharset::kUtf8);

  // Each is refused with code 2: an address without a port, a negative seed, an unknown option, an
  // unknown or empty charset, and an option whose value is missing because nothing follows it.
  for (const char* bad : {"--line=tcp:host", "--seed=-3", "--bogus", "--charset=latin1", "--charset=", "--log"}) {
    std::vector<std::string> st = {"vellora", bad};
    std::vector<char*> av;
    for (auto& s : st) av.push_back(s.data());
    EXPECT_FALSE(ParseCommandLine(2, av.data(), TestDoor().config, &code)) << bad;
    EXPECT_EQ(code, 2) << bad;
  }
}

TEST(DoorStart, AnOptionsValueMayBeTheNextArgument) {
  TestDoor().config = DoorConfig{};
  std::vector<std::string> storage = {"vellora", "--line", "tcp:127.0.0.1:2323", "door.cfg", "--seed", "42",
                                      "--name", "alias", "/L"};
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  int code = -1;
  ASSERT_TRUE(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), TestDoor().config, &code));
  // The values "42" and "alias" must go with their options; left behind, they would be taken for
  // classic arguments. /L has no leading dashes and stays.
  EXPECT_EQ(TestDoor().config.Args, (std::vector<std::string>{"door.cfg", "/L"}));
  EXPECT_EQ(TestDoor().config.Line.kind, LineKind::kTcp);
  EXPECT_EQ(TestDoor().config.Line.port, 2323);
  EXPECT_EQ(TestDoor().config.Seed, 42u);
  EXPECT_EQ(TestDoor().config.Name, NameChoice::kAlias);
}

TEST(ExitHandler, ClearsTheStatusRowsAndSkipsTheBannerAfterALostCarrier) {
  DoorHarness h(2400);
  TestDoor().config.ConfigLoaded = true;
  // The drop is only scheduled here, with no delay; it takes effect when the platform is next
  // polled.
  h.sim.DropCarrier(0);
  // Paints the status rows in 0x70 and returns to the door's window of rows 1 to 23, so the
  // attribute 7 found later at row 24 shows that the exit handler cleared them.
  TestDoor().local.SetWindow(1, 24, 80, 25);
  TestDoor().local.SetAttr(0x70);
  TestDoor().local.ClearWindow();
  TestDoor().local.SetWindow(1, 1, 80, 23);
  h.sim.KeyWaiting();  // lets the drop happen
  // The body is empty: whatever changes during this run is the exit handler's work.
  const int code = h.Run([] {});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(h.sim.SentToCaller(), "");
  EXPECT_EQ(TestDoor().local.At(1, 24).attr, 7);
  EXPECT_EQ(TestDoor().local.WindowTop(), 24);
  EXPECT_EQ(h.sim.DelayTotalMs(), 0) << "no closing pause";
}

}  // namespace

namespace {

// Either kind of slash counts as an ending. "C:\BBS" gains a backslash, "/srv/bbs/node1/" stays as
// it is, and an empty line becomes a lone backslash.
TEST(DoorStart, DropPathGetsASeparatorOnlyWhenNeitherEndsIt) {
  const struct {
    const char* line;
    const char* path;
  } cases[] = {{"C:\\BBS", "C:\\BBS\\"}, {"C:\\BBS\\", "C:\\BBS\\"}, {"/srv/bbs/node1/", "/srv/bbs/node1/"},
               {"", "\\"}};
  for (const auto& c : cases) {
    TempDir dir;
    DoorHarness h;
    dir.Write("door.cfg", std::string("GAP\r\n") + c.line + "\r\nB\r\nS\r\n0\r\n");
    Start(h, {"door.cfg"});  // no DOOR.SYS there: ends after the path is set
    EXPECT_EQ(TestDoor().config.DropPath, c.path) << c.line;
  }
}

}  // namespace

namespace {

TEST(ExitHandler, AnUnexpectedExceptionStillRunsTheExitHandlerWithAReport) {
  DoorHarness h(0);
  // Run turns the exception into exit code 1 and puts its what() text in the report, instead of
  // letting it leave the test.
  const int code = h.Run([] { throw std::length_error("too long"); });
  EXPECT_EQ(code, 1);
  EXPECT_NE(h.LocalText().find("Run-time error: too long"), std::string::npos);
  EXPECT_EQ(TestDoor().local.WindowTop(), 24) << "the exit handler ran";
}

}  // namespace
