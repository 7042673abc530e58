// The six text drop files, from bytes: every field each reader takes, the number syntax, and
// the way lines, ends of file and control bytes are handled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/caller_data.h"
#include "door/dropfiles.h"

namespace {

std::string Lines(const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
  std::string out;
  for (const auto& l : lines) out += l + eol;
  return out;
}

// A DOOR.SYS of 38 lines with the given lines replaced (1-based).
std::vector<std::string> DoorSysLines() {
  std::vector<std::string> l(38, "x");
  l[0] = "COM2:";
  l[1] = "2400";
  l[2] = "8";
  l[3] = "4";
  l[9] = "Ada Lovelace";
  l[10] = "London";
  l[11] = "555-1815";
  l[14] = "110";
  l[18] = "75";
  l[19] = "GR";
  l[35] = "Countess";
  l[37] = "Y";
  return l;
}

TEST(DoorSys, ReadsEveryField) {
  CallerData c;
  ASSERT_TRUE(ParseDoorSys(Lines(DoorSysLines()), &c));
  EXPECT_EQ(c.ComPort, 2);
  EXPECT_EQ(c.CallerBaud, 2400);
  EXPECT_EQ(c.NodeNumber, 4);
  EXPECT_EQ(c.CallerName, "Ada Lovelace");
  EXPECT_EQ(c.CallerCity, "London");
  EXPECT_EQ(c.CallerPhone, "555-1815");
  EXPECT_EQ(c.SecurityLevel, 110);
  EXPECT_EQ(c.TimeAllowed, 75);
  EXPECT_TRUE(c.AnsiEnabled);
  EXPECT_EQ(c.CallerAlias, "Countess");
  EXPECT_TRUE(c.ErrorCorrecting);
}

TEST(DoorSys, Com0MeansLocalWhateverLineTwoHolds) {
  auto l = DoorSysLines();
  l[0] = "COM0:";
  l[1] = "not a number at all";  // not read as a number when the port is 0
  CallerData c;
  c.CallerBaud = 1234;
  ASSERT_TRUE(ParseDoorSys(Lines(l), &c));
  EXPECT_EQ(c.ComPort, 0);
  EXPECT_EQ(c.CallerBaud, 0);
  EXPECT_EQ(c.NodeNumber, 4);
}

TEST(DoorSys, PortIsTheFourthCharacter) {
  struct Case {
    const char* line;
    int port;
  } cases[] = {{"COM1:", 1}, {"COM1", 1}, {"COM4:", 4}, {"COM9:", 9}, {"com3:", 3},
               {"COMx:", 0}, {"COM", 0}, {"", 0}, {"XYZ7", 7}};
  for (const auto& k : cases) {
    auto l = DoorSysLines();
    l[0] = k.line;
    CallerData c;
    ParseDoorSys(Lines(l), &c);
    EXPECT_EQ(c.ComPort, k.port) << k.line;
  }
}

TEST(DoorSys, FlagsAreExactTexts) {
  struct Case {
    const char* gr;
    bool ansi;
    const char* ec;
    bool error_correcting;
  } cases[] = {{"GR", true, "Y", true}, {"gr", false, "y", false}, {"GR ", false, "Y ", false},
               {"NG", false, "N", false}, {"7E", false, "", false}};
  for (const auto& k : cases) {
    auto l = DoorSysLines();
    l[19] = k.gr;
    l[37] = k.ec;
    CallerData c;
    ASSERT_TRUE(ParseDoorSys(Lines(l), &c));
    EXPECT_EQ(c.AnsiEnabled, k.ansi) << "'" << k.gr << "'";
    EXPECT_EQ(c.ErrorCorrecting, k.error_correcting) << "'" << k.ec << "'";
  }
}

TEST(DoorSys, EmptyLinesBeforeANumberArePassedOver) {
  // Blank lines in front of number lines: the number is taken from the next line that holds
  // one, so a file with extra blank lines there reads like the plain one.
  auto l = DoorSysLines();
  l.insert(l.begin() + 14, {"", "   ", "\t"});  // before line 15
  l.insert(l.begin() + 3, "");                 // before line 4
  CallerData c;
  ASSERT_TRUE(ParseDoorSys(Lines(l), &c));
  EXPECT_EQ(c.NodeNumber, 4);
  EXPECT_EQ(c.CallerName, "Ada Lovelace");
  EXPECT_EQ(c.SecurityLevel, 110);
  EXPECT_EQ(c.TimeAllowed, 75);
  EXPECT_EQ(c.CallerAlias, "Countess");
  EXPECT_TRUE(c.ErrorCorrecting);

  // An empty number line takes the next line's number, and the lines after it shift by one.
  auto m = DoorSysLines();
  m[3] = "";
  m[4] = "9";
  CallerData d;
  ParseDoorSys(Lines(m), &d);
  EXPECT_EQ(d.NodeNumber, 9);
  EXPECT_EQ(d.CallerName, "London");
  EXPECT_EQ(d.CallerCity, "555-1815");
}

TEST(DoorSys, ANumberThatIsNotATokenIsAReadErrorAndStopsThere) {
  auto l = DoorSysLines();
  l[18] = "3601.40";
  CallerData c;
  EXPECT_FALSE(ParseDoorSys(Lines(l), &c));
  EXPECT_EQ(c.SecurityLevel, 110);     // read before the error
  EXPECT_EQ(c.CallerName, "Ada Lovelace");
  EXPECT_EQ(c.TimeAllowed, 60);        // the failed field keeps its default
  EXPECT_EQ(c.CallerAlias, "");        // nothing after it is read
  EXPECT_FALSE(c.ErrorCorrecting);
}

TEST(DoorSys, AShortFileGivesEmptyTextsAndZeros) {
  std::vector<std::string> l = {"COM1:", "19200", "8", "2", "x", "x", "x", "x", "x", "Grace Hopper"};
  CallerData c;
  ASSERT_TRUE(ParseDoorSys(Lines(l), &c));
  EXPECT_EQ(c.CallerName, "Grace Hopper");
  EXPECT_EQ(c.CallerCity, "");
  EXPECT_EQ(c.SecurityLevel, 0);
  EXPECT_EQ(c.TimeAllowed, 0);
  EXPECT_FALSE(c.AnsiEnabled);
  EXPECT_EQ(c.CallerAlias, "");

  CallerData empty;
  ASSERT_TRUE(ParseDoorSys("", &empty));
  EXPECT_EQ(empty.ComPort, 0);
  EXPECT_EQ(empty.CallerBaud, 0);
  EXPECT_EQ(empty.NodeNumber, 0);
}

TEST(NumberLines, Syntax) {
  struct Case {
    const char* text;
    bool ok;
    int value;  // security level, low 16 bits
  } cases[] = {
      {"110", true, 110},        {"+25", true, 25},       {"-3", true, -3},
      {"$1F", true, 31},         {"-$10", true, -16},     {"$ffff", true, -1},
      {"  42", true, 42},        {"\t42", true, 42},      {"42 and more", true, 42},
      {"42\tx", true, 42},       {"70000", true, 4464},   {"2147483647", true, -1},
      {"-2147483648", true, 0},  {"2147483648", false, 0}, {"3601.40", false, 0},
      {"12abc", false, 0},       {"$", false, 0},         {"-", false, 0},
      {"$123456789", false, 0},  {"99999999999999999999999", false, 0}, {"-2147483649", false, 0},  {"$G1", false, 0},       {"1,000", false, 0},
  };
  for (const auto& k : cases) {
    auto l = DoorSysLines();
    l[14] = k.text;
    CallerData c;
    EXPECT_EQ(ParseDoorSys(Lines(l), &c), k.ok) << "'" << k.text << "'";
    if (k.ok) {
      EXPECT_EQ(c.SecurityLevel, k.value) << "'" << k.text << "'";
    }
  }
}

TEST(Lines, CrLfLfAndCrEndLinesAlike) {
  const auto l = DoorSysLines();
  CallerData crlf, lf, cr;
  ASSERT_TRUE(ParseDoorSys(Lines(l, "\r\n"), &crlf));
  ASSERT_TRUE(ParseDoorSys(Lines(l, "\n"), &lf));
  ASSERT_TRUE(ParseDoorSys(Lines(l, "\r"), &cr));
  for (const CallerData* c : {&lf, &cr}) {
    EXPECT_EQ(c->CallerName, crlf.CallerName);
    EXPECT_EQ(c->CallerAlias, crlf.CallerAlias);
    EXPECT_EQ(c->TimeAllowed, crlf.TimeAllowed);
    EXPECT_EQ(c->ErrorCorrecting, crlf.ErrorCorrecting);
  }
}

TEST(Lines, EndOfFileByteEndsTheFile) {
  auto l = DoorSysLines();
  std::string bytes = Lines(std::vector<std::string>(l.begin(), l.begin() + 12)) + "\x1a" +
                      Lines(std::vector<std::string>(l.begin() + 12, l.end()));
  CallerData c;
  ASSERT_TRUE(ParseDoorSys(bytes, &c));
  EXPECT_EQ(c.CallerPhone, "555-1815");
  EXPECT_EQ(c.SecurityLevel, 0);   // past the end
  EXPECT_EQ(c.CallerAlias, "");
  EXPECT_FALSE(c.ErrorCorrecting);

  // Inside a line, too.
  l[9] = std::string("Ada\x1a Lovelace");
  CallerData d;
  ASSERT_TRUE(ParseDoorSys(Lines(l), &d));
  EXPECT_EQ(d.CallerName, "Ada");
  EXPECT_EQ(d.CallerCity, "");
}

TEST(Lines, TextKeepsAtMost255BytesAndPassesOverTheRest) {
  auto l = DoorSysLines();
  l[9] = std::string(300, 'N');
  CallerData c;
  ASSERT_TRUE(ParseDoorSys(Lines(l), &c));
  EXPECT_EQ(c.CallerName, std::string(255, 'N'));
  EXPECT_EQ(c.CallerCity, "London");
}

TEST(ControlBytes, DroppedFromNameAliasCityAndPhoneOnly) {
  auto l = DoorSysLines();
  l[9] = "Ada\x1b[2J\x07 Love\x7flace\t";
  l[10] = std::string("Lon\x01" "don \x8e\xfe");    // code page 437 letters stay
  l[11] = std::string("555\x00" "1815", 8);
  l[35] = "\x1b[5mCountess";
  CallerData c;
  ASSERT_TRUE(ParseDoorSys(Lines(l), &c));
  EXPECT_EQ(c.CallerName, "Ada[2J Lovelace");
  EXPECT_EQ(c.CallerCity, "London \x8e\xfe");
  EXPECT_EQ(c.CallerPhone, "5551815");
  EXPECT_EQ(c.CallerAlias, "[5mCountess");

  // Also when the reader stops at an error.
  l[14] = "lots";
  CallerData d;
  EXPECT_FALSE(ParseDoorSys(Lines(l), &d));
  EXPECT_EQ(d.CallerName, "Ada[2J Lovelace");
}

TEST(Dorinfo, ReadsEveryField) {
  CallerData c;
  ASSERT_TRUE(ParseDorinfo(Lines({"Harbor Lights", "Rob", "Castellan", "COM2", "9600 BAUD,N,8,1", "0", "Ada",
                                  "Lovelace", "London", "1", "45", "33"}),
                           &c));
  EXPECT_EQ(c.ComPort, 2);
  EXPECT_EQ(c.CallerBaud, 9600);
  EXPECT_EQ(c.CallerName, "Ada Lovelace");
  EXPECT_EQ(c.CallerAlias, "Ada Lovelace");
  EXPECT_EQ(c.CallerCity, "London");
  EXPECT_TRUE(c.AnsiEnabled);
  EXPECT_EQ(c.SecurityLevel, 45);
  EXPECT_EQ(c.TimeAllowed, 33);
  EXPECT_EQ(c.NodeNumber, 1);           // not in this file
  EXPECT_FALSE(c.ErrorCorrecting);
}

TEST(Dorinfo, EdgeCases) {
  CallerData c;
  ASSERT_TRUE(ParseDorinfo(Lines({"B", "S", "O", "COM0", "0 BAUD,N,8,1", "0", "SYSOP", "", "", "2", "255", "60"}, "\n"), &c));
  EXPECT_EQ(c.CallerName, "SYSOP ");    // an empty last name still gets its blank
  EXPECT_FALSE(c.AnsiEnabled);          // only "1" is ANSI
  EXPECT_EQ(c.CallerBaud, 0);

  CallerData d;  // the rate must be its own token
  EXPECT_FALSE(ParseDorinfo(Lines({"B", "S", "O", "COM1", "9600,N,8,1", "0", "A", "B", "C", "1", "5", "6"}), &d));
  EXPECT_EQ(d.ComPort, 1);
  EXPECT_EQ(d.CallerName, "");
}

TEST(Callinfo, ReadsEveryField) {
  std::vector<std::string> l(36, "x");
  l[0] = "Jim Harrer";
  l[1] = "3";
  l[2] = "Bakersfield, CA";
  l[3] = "1000";
  l[4] = "120";
  l[5] = "COLOR";
  l[16] = "555-555-5555";
  l[28] = "COM2";
  l[32] = "MNP/ARQ";
  l[34] = "7";
  CallerData c;
  ASSERT_TRUE(ParseCallinfo(Lines(l), &c));
  EXPECT_EQ(c.CallerName, "Jim Harrer");
  EXPECT_EQ(c.CallerAlias, "Jim Harrer");
  EXPECT_EQ(c.CallerBaud, 9600);
  EXPECT_EQ(c.CallerCity, "Bakersfield, CA");
  EXPECT_EQ(c.SecurityLevel, 1000);
  EXPECT_EQ(c.TimeAllowed, 120);
  EXPECT_TRUE(c.AnsiEnabled);
  EXPECT_EQ(c.CallerPhone, "555-555-5555");
  EXPECT_EQ(c.ComPort, 2);
  EXPECT_TRUE(c.ErrorCorrecting);
  EXPECT_EQ(c.NodeNumber, 7);
}

TEST(Callinfo, RateCodesAndFlags) {
  struct Case {
    const char* code;
    int32_t baud;
  } cases[] = {{"0", 2400}, {"1", 300},  {"2", 1200}, {"3", 9600}, {"4", 19200}, {"5", 0},
               {"6", 777},  {"7", 777}, {"-1", 777}, {"", 777},  {"fast", 777}, {" 4 ", 19200}};
  for (const auto& k : cases) {
    std::vector<std::string> l(36, "x");
    l[1] = k.code;
    l[3] = "1";
    l[4] = "2";
    l[5] = "color";
    l[28] = "COM1";
    l[32] = "Normal Connection";
    l[34] = "1";
    CallerData c;
    c.CallerBaud = 777;
    ASSERT_TRUE(ParseCallinfo(Lines(l), &c)) << k.code;
    EXPECT_EQ(c.CallerBaud, k.baud) << "'" << k.code << "'";
    EXPECT_FALSE(c.AnsiEnabled);
    EXPECT_FALSE(c.ErrorCorrecting);
    EXPECT_EQ(c.ComPort, 1);  // the port is read even when the rate says local
  }
}

TEST(Sfdoors, ReadsEveryField) {
  std::vector<std::string> l(24, "x");
  l[1] = "Ada Lovelace";
  l[4] = "14400";
  l[5] = "3";
  l[6] = "50";
  l[9] = "TRUE";
  l[10] = "20";
  l[20] = "TRUE";
  l[23] = "6";
  CallerData c;
  ASSERT_TRUE(ParseSfdoors(Lines(l), &c));
  EXPECT_EQ(c.CallerName, "Ada Lovelace");
  EXPECT_EQ(c.CallerAlias, "Ada Lovelace");
  EXPECT_EQ(c.CallerBaud, 14400);
  EXPECT_EQ(c.ComPort, 3);
  EXPECT_EQ(c.TimeAllowed, 50);
  EXPECT_TRUE(c.AnsiEnabled);
  EXPECT_EQ(c.SecurityLevel, 20);
  EXPECT_TRUE(c.ErrorCorrecting);
  EXPECT_EQ(c.NodeNumber, 6);

  l[9] = "True";
  l[20] = "FALSE";
  CallerData d;
  ASSERT_TRUE(ParseSfdoors(Lines(l), &d));
  EXPECT_FALSE(d.AnsiEnabled);
  EXPECT_FALSE(d.ErrorCorrecting);
}

TEST(ChainTxt, ReadsEveryFieldAndSecondsBecomeMinutes) {
  struct Case {
    const char* seconds;
    bool ok;
    int minutes;
  } cases[] = {{"3599", true, 59}, {"59", true, 0},      {"3600", true, 60}, {"-120", true, -2},
               {"40000", true, -425},  // low 16 bits as signed: -25536
               {"3601.40", false, 60}, {"    3540.00", false, 60}};
  for (const auto& k : cases) {
    std::vector<std::string> l(21, "x");
    l[1] = "EDITOR";
    l[2] = "Bob Marx";
    l[10] = "255";
    l[13] = "1";
    l[15] = k.seconds;
    l[19] = "2400";
    l[20] = "2";
    CallerData c;
    EXPECT_EQ(ParseChainTxt(Lines(l), &c), k.ok) << k.seconds;
    EXPECT_EQ(c.TimeAllowed, k.minutes) << k.seconds;
    EXPECT_EQ(c.CallerAlias, "EDITOR");
    EXPECT_EQ(c.CallerName, "Bob Marx");
    EXPECT_EQ(c.SecurityLevel, 255);
    EXPECT_TRUE(c.AnsiEnabled);
    EXPECT_EQ(c.CallerBaud, k.ok ? 2400 : 0);
    EXPECT_EQ(c.ComPort, k.ok ? 2 : 0);
  }
}

TEST(TribbsSys, ReadsEveryField) {
  std::vector<std::string> l(19, "x");
  l[1] = "Lorna Petrakis";
  l[3] = "50";
  l[5] = "Y";
  l[6] = "45";
  l[10] = "2";
  l[11] = "1";
  l[12] = "14400";
  l[15] = "Y";
  l[18] = "Moonbeam";
  CallerData c;
  ASSERT_TRUE(ParseTribbsSys(Lines(l), &c));
  EXPECT_EQ(c.CallerName, "Lorna Petrakis");
  EXPECT_EQ(c.SecurityLevel, 50);
  EXPECT_TRUE(c.AnsiEnabled);
  EXPECT_EQ(c.TimeAllowed, 45);
  EXPECT_EQ(c.NodeNumber, 2);
  EXPECT_EQ(c.ComPort, 1);
  EXPECT_EQ(c.CallerBaud, 14400);
  EXPECT_TRUE(c.ErrorCorrecting);
  EXPECT_EQ(c.CallerAlias, "Moonbeam");
}

TEST(TrimSpaces, OnlyBlanksAtBothEnds) {
  EXPECT_EQ(TrimSpaces("  a b  "), "a b");
  EXPECT_EQ(TrimSpaces("     "), "");
  EXPECT_EQ(TrimSpaces(""), "");
  EXPECT_EQ(TrimSpaces("\ta\t"), "\ta\t");
  EXPECT_EQ(TrimSpaces(std::string("\0a ", 3)), std::string("\0a", 2));
}

}  // namespace

namespace {

// --- DOOR32.SYS ---

std::vector<std::string> Door32Lines() {
  return {"2", "7", "115200", "Night Owl BBS", "42", "Ada Lovelace", "Countess", "110", "75", "1", "3"};
}

TEST(Door32Sys, ReadsEveryField) {
  CallerData c;
  ASSERT_TRUE(ParseDoor32Sys(Lines(Door32Lines()), &c));
  EXPECT_EQ(c.CommType, 2);
  EXPECT_EQ(c.CommHandle, 7);
  EXPECT_EQ(c.CallerBaud, 115200);
  EXPECT_EQ(c.CallerName, "Ada Lovelace");
  EXPECT_EQ(c.CallerAlias, "Countess");
  EXPECT_EQ(c.SecurityLevel, 110);
  EXPECT_EQ(c.TimeAllowed, 75);
  EXPECT_TRUE(c.AnsiEnabled);
  EXPECT_EQ(c.NodeNumber, 3);
  EXPECT_EQ(c.ComPort, 0);
}

TEST(Door32Sys, CommTypeRateAndEmulation) {
  const struct {
    const char* type;
    const char* rate;
    const char* emulation;
    int32_t baud;
    bool ansi;
  } cases[] = {
      {"0", "115200", "1", 0, true},                  // local: nothing goes to a line
      {"1", "2400", "1", 2400, true},                 // a serial line
      {"2", "0", "1", kUnstatedLineRate, true},       // a socket without a rate is still remote
      {"2", "38400", "0", 38400, false},              // ASCII only: turned away like any other
      {"2", "38400", "2", 38400, true},               // Avatar
      {"2", "38400", "3", 38400, true},               // RIP
      {"2", "38400", "5", 38400, true},               // better than ANSI
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.type) + "/" + k.rate + "/" + k.emulation);
    auto l = Door32Lines();
    l[0] = k.type;
    l[2] = k.rate;
    l[9] = k.emulation;
    CallerData c;
    ASSERT_TRUE(ParseDoor32Sys(Lines(l), &c));
    EXPECT_EQ(c.CallerBaud, k.baud);
    EXPECT_EQ(c.AnsiEnabled, k.ansi);
  }
}

TEST(Door32Sys, LfEndsLinesAsCrLfDoes) {
  CallerData crlf, lf;
  ASSERT_TRUE(ParseDoor32Sys(Lines(Door32Lines()), &crlf));
  ASSERT_TRUE(ParseDoor32Sys(Lines(Door32Lines(), "\n"), &lf));
  EXPECT_EQ(lf.CallerName, crlf.CallerName);
  EXPECT_EQ(lf.NodeNumber, crlf.NodeNumber);
}

TEST(Door32Sys, ANumberLineThatIsNotANumberIsAReadError) {
  for (const size_t line : {0u, 1u, 2u, 4u, 7u, 8u, 9u, 10u}) {
    SCOPED_TRACE(line + 1);
    auto l = Door32Lines();
    l[line] = "seven";
    CallerData c;
    EXPECT_FALSE(ParseDoor32Sys(Lines(l), &c));
  }
}

}  // namespace
