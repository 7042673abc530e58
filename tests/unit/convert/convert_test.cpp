// Vellconv: Chain.Txt lines to the 52 lines of Door.Sys, the program's screen and files, and a
// round trip through the door's own DOOR.SYS reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "door/caller_data.h"
#include "door/dropfiles.h"
#include "tests/support/temp_dir.h"
#include "tools/convert/convert.h"

namespace {

const std::string kFixtures = std::string(VELLORA_FIXTURES) + "/dropfiles/";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> SplitCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(pos) + "<no CR LF>");
      break;
    }
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

TEST(LeadingInteger, TheNumberAtTheFront) {
  struct Case {
    const char* s;
    int32_t v;
  } cases[] = {{"3601.40", 3601},   {"59", 59},          {"  -12x", -12},       {"+7", 7},
               {"abc", 0},          {"", 0},             {"   ", 0},           {"-", 0},
               {"    3540.00", 3540}, {"12 34", 12},    {"2147483647", 2147483647},
               {"2147483648", 214748364}, {"-2147483648", -2147483647 - 1}, {"99999999999", 999999999},
               {"\t5", 0}};
  for (const auto& k : cases) EXPECT_EQ(LeadingInteger(k.s), k.v) << "'" << k.s << "'";
}

TEST(ChainLines, First32LinesAnyLineEnd) {
  std::string bytes = "one\r\ntwo\nthree\rfour\r\n\r\n" + std::string(300, 'z') + "\n";
  for (int i = 7; i <= 40; ++i) bytes += "L" + std::to_string(i) + "\n";
  auto l = ChainLinesFromBytes(bytes);
  ASSERT_EQ(l.size(), 32u);
  EXPECT_EQ(l[0], "one");
  EXPECT_EQ(l[1], "two");
  EXPECT_EQ(l[2], "three");
  EXPECT_EQ(l[3], "four");
  EXPECT_EQ(l[4], "");
  EXPECT_EQ(l[5], std::string(255, 'z'));
  EXPECT_EQ(l[6], "L7");
  EXPECT_EQ(l[31], "L32");

  auto s = ChainLinesFromBytes("a\nb\x1a\nc\n");
  EXPECT_EQ(s[0], "a");
  EXPECT_EQ(s[1], "b");
  EXPECT_EQ(s[2], "");  // after the end-of-file byte
  EXPECT_EQ(ChainLinesFromBytes("").size(), 32u);
}

// Chain lines "c1".."c32" with the numbers and flags the converter looks at.
std::vector<std::string> Chain() {
  std::vector<std::string> l;
  for (int i = 1; i <= 32; ++i) l.push_back("c" + std::to_string(i));
  l[13] = "1";      // 14 ANSI
  l[15] = "7260";   // 16 seconds
  l[19] = "14400";  // 20 rate
  l[20] = "3";      // 21 port
  return l;
}

TEST(BuildDoorSys, EveryLine) {
  const char* want[52] = {"COM3:", "14400", "c30", "1", "c31", "Y", "Y", "Y", "Y", "c2", "SomeWhere, USA",
                          "555 555-5555", "555 555-5555", "ZEBRAFIX", "c11", "100", "c8", "7260", "121", "GR",
                          "c10", "Y", "1,2,3,4,5", "1", "00/00/00", "c1", "Z", "c27", "c29", "0", "1000",
                          "00/00/00", "c18", "c17", "c23", "c2", "00:05", "Y", "N", "Y", "14", "10", "00/00/00",
                          "12:00", "07:00", "10", "0", "c26", "c28", "Woodnoggin", "10", "100"};
  auto lines = SplitCrLf(BuildDoorSys(Chain()));
  ASSERT_EQ(lines.size(), 52u);
  for (int i = 0; i < 52; ++i) EXPECT_EQ(lines[i], want[i]) << "line " << i + 1;
}

TEST(BuildDoorSys, EdgeCases) {
  struct Case {
    const char* seconds;
    const char* ansi;
    const char* rate;
    const char* port;
    const char* line1, *line2, *line18, *line19, *line20;
  } cases[] = {
      {"3601.40", "1", "2400", "2", "COM2:", "2400", "3601", "60", "GR"},
      {"59", "0", "Local", "1", "COM0:", "Local", "59", "0", "NG"},
      {"3599", "", "KB", "1", "COM0:", "KB", "3599", "59", "NG"},
      {"-61", "yes", "kb", "1", "COM1:", "kb", "-61", "-1", "NG"},     // only "KB" and "Local" exactly
      {"40000", "1", "local", "4", "COM4:", "local", "-25536", "-425", "GR"},  // seconds kept in 16 bits
  };
  for (const auto& k : cases) {
    auto l = Chain();
    l[15] = k.seconds;
    l[13] = k.ansi;
    l[19] = k.rate;
    l[20] = k.port;
    auto lines = SplitCrLf(BuildDoorSys(l));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[0], k.line1) << k.seconds;
    EXPECT_EQ(lines[1], k.line2) << k.seconds;
    EXPECT_EQ(lines[17], k.line18) << k.seconds;
    EXPECT_EQ(lines[18], k.line19) << k.seconds;
    EXPECT_EQ(lines[19], k.line20) << k.seconds;
  }

  auto empty = SplitCrLf(BuildDoorSys(ChainLinesFromBytes("")));
  ASSERT_EQ(empty.size(), 52u);
  EXPECT_EQ(empty[0], "COM:");
  EXPECT_EQ(empty[1], "");
  EXPECT_EQ(empty[18], "0");
  EXPECT_EQ(empty[19], "NG");
}

// --- The program ---

struct ConvRun {
  int code = -1;
  std::string screen;
  std::vector<int> pauses;
};

ConvRun RunIn(const std::string& dir, bool utf8 = true) {
  ConvRun r;
  std::ostringstream out;
  VellconvEnv env;
  env.screen = &out;
  env.dir = dir;
  env.utf8 = utf8;
  env.pause = [&](int ms) { r.pauses.push_back(ms); };
  r.code = VellconvRun(env);
  r.screen = out.str();
  return r;
}

const char* const kBanner =
    "\r\n\x1b[0;31m\xE2\x89\xA1 \x1b[0;36mVellconv\x1b[0;1;36m v0.6\r\n"
    "\x1b[0;31m\xE2\x89\xA1 \x1b[0;36mCompiled \x1b[0;1;37m: \x1b[0;1;36m05/22/93\r\n\x1b[0m";

TEST(Vellconv, ConvertsAndShowsItsLines) {
  TempDir tmp;
  tmp.Write("Chain.Txt", ReadFile(kFixtures + "synchronet/CHAIN.TXT"));
  ConvRun r = RunIn(tmp.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.pauses.empty());
  EXPECT_EQ(r.screen, std::string("\x1b[2J\x1b[H") +
                          "\x1b[0;31m\xE2\x89\xA1 \x1b[0;1;34mReading Chain.Txt\r\n\x1b[0m" +
                          "\x1b[0;31m\xE2\x89\xA1 \x1b[0;1;34mWriting Door.Sys\r\n\x1b[0m" + kBanner);
  EXPECT_EQ(tmp.Read("Door.Sys"), BuildDoorSys(ChainLinesFromBytes(ReadFile(kFixtures + "synchronet/CHAIN.TXT"))));
}

TEST(Vellconv, MissingChainTxtStillWritesDoorSys) {
  TempDir tmp;
  ConvRun r = RunIn(tmp.path(), /*utf8=*/false);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.pauses, std::vector<int>{2500});
  EXPECT_EQ(r.screen.substr(0, 40), std::string("\x1b[2J\x1b[H\a\a\a\a\a\r\n\xF0 Chain.Txt not found!\r\n\x1b[0;31m\xF0 ", 40));
  auto lines = SplitCrLf(tmp.Read("Door.Sys"));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], "COM:");
  EXPECT_EQ(lines[18], "0");
}

TEST(Vellconv, ReplacesDoorSysUnderAnySpellingLeavingOne) {
  TempDir tmp;
  tmp.Write("chain.txt", ReadFile(kFixtures + "wwiv/chain.txt"));
  tmp.Write("DOOR.SYS", std::string(5000, 'o'));
  tmp.Write("door.sys", "old\r\n");
  ConvRun r = RunIn(tmp.path());
  ASSERT_EQ(r.code, 0);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Door.Sys", "chain.txt"}));
  EXPECT_EQ(SplitCrLf(tmp.Read("Door.Sys")).size(), 52u);
}

TEST(Vellconv, DoorSysThatCannotBeCreatedIsANonzeroExit) {
  TempDir tmp;
  std::filesystem::create_directory(tmp.path() + "/DOOR.SYS");
  tmp.Write("DOOR.SYS/inside", "x");
  ConvRun r = RunIn(tmp.path());
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.screen.find("ERROR: Door.Sys cannot be written"), std::string::npos);
  EXPECT_EQ(r.screen.find("Vellconv"), std::string::npos);

  ConvRun gone = RunIn(tmp.path() + "/no/such/dir");
  EXPECT_NE(gone.code, 0);
  EXPECT_NE(gone.screen.find("ERROR: Door.Sys cannot be written"), std::string::npos);
}

// --- Round trip: the door reads what Vellconv wrote ---

TEST(Vellconv, RoundTripThroughTheDoorSysReader) {
  struct Case {
    const char* fixture;
    int port;
    int32_t baud;
    const char* alias;
    int level;
    int minutes;
    bool ansi;
  } cases[] = {
      // WWIV 5 itself: "KB" and "3540.00", which the door cannot read as CHAIN.TXT.
      {"wwiv/chain.txt", 0, 0, "SYSOP", 255, 59, true},
      {"synchronet/CHAIN.TXT", 0, 0, "MARCUS", 90, 59, true},
  };
  for (const auto& k : cases) {
    TempDir tmp;
    tmp.Write("CHAIN.TXT", ReadFile(kFixtures + k.fixture));
    ASSERT_EQ(RunIn(tmp.path()).code, 0);
    CallerData c;
    DropFileResult r = LoadDropFile(DropFileKind::kDoorSys, tmp.path() + "/", &c);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(c.ComPort, k.port) << k.fixture;
    EXPECT_EQ(c.CallerBaud, k.baud) << k.fixture;
    EXPECT_EQ(c.NodeNumber, 1) << k.fixture;
    EXPECT_EQ(c.CallerName, k.alias) << k.fixture;
    EXPECT_EQ(c.CallerAlias, k.alias) << k.fixture;
    EXPECT_EQ(c.CallerCity, "SomeWhere, USA") << k.fixture;
    EXPECT_EQ(c.CallerPhone, "555 555-5555") << k.fixture;
    EXPECT_EQ(c.SecurityLevel, k.level) << k.fixture;
    EXPECT_EQ(c.TimeAllowed, k.minutes) << k.fixture;
    EXPECT_EQ(c.AnsiEnabled, k.ansi) << k.fixture;
    EXPECT_TRUE(c.ErrorCorrecting) << k.fixture;
  }

  // A remote caller: port and rate come through.
  auto l = Chain();
  l[10] = "45";
  TempDir tmp;
  std::string bytes;
  for (const auto& s : l) bytes += s + "\n";
  tmp.Write("chain.txt", bytes);
  ASSERT_EQ(RunIn(tmp.path()).code, 0);
  CallerData c;
  ASSERT_TRUE(LoadDropFile(DropFileKind::kDoorSys, tmp.path() + "/", &c).ok);
  EXPECT_EQ(c.ComPort, 3);
  EXPECT_EQ(c.CallerBaud, 14400);
  EXPECT_EQ(c.TimeAllowed, 121);
  EXPECT_EQ(c.SecurityLevel, 45);
  EXPECT_EQ(c.CallerName, "c2");
}

}  // namespace
