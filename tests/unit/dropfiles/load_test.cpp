// Drop files found in a directory: files as current boards write them, case-insensitive names,
// the drop path's separators, PCBOARD.SYS with USERS, and every message with its directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/caller_data.h"
#include "door/dropfiles.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kFixtures = std::string(VELLORA_FIXTURES) + "/dropfiles/";

struct BoardCase {
  const char* dir;
  DropFileKind kind;
  bool ok;
  CallerData want;
};

CallerData Want(const char* name, const char* alias, const char* city, const char* phone, bool ansi, int level,
                int baud, int minutes, int node, bool ec, int port) {
  CallerData c;
  c.CallerName = name;
  c.CallerAlias = alias;
  c.CallerCity = city;
  c.CallerPhone = phone;
  c.AnsiEnabled = ansi;
  c.SecurityLevel = static_cast<int16_t>(level);
  c.CallerBaud = baud;
  c.TimeAllowed = static_cast<int16_t>(minutes);
  c.NodeNumber = static_cast<int16_t>(node);
  c.ErrorCorrecting = ec;
  c.ComPort = static_cast<int16_t>(port);
  return c;
}

class Boards : public ::testing::TestWithParam<BoardCase> {};

TEST_P(Boards, FileAsTheBoardWritesIt) {
  const BoardCase& k = GetParam();
  CallerData c;
  DropFileResult r = LoadDropFile(k.kind, kFixtures + k.dir + "/", &c);
  ASSERT_EQ(r.ok, k.ok) << r.message;
  const CallerData& w = k.want;
  EXPECT_EQ(c.CallerName, w.CallerName);
  EXPECT_EQ(c.CallerAlias, w.CallerAlias);
  EXPECT_EQ(c.CallerCity, w.CallerCity);
  EXPECT_EQ(c.CallerPhone, w.CallerPhone);
  EXPECT_EQ(c.AnsiEnabled, w.AnsiEnabled);
  EXPECT_EQ(c.SecurityLevel, w.SecurityLevel);
  EXPECT_EQ(c.CallerBaud, w.CallerBaud);
  EXPECT_EQ(c.TimeAllowed, w.TimeAllowed);
  EXPECT_EQ(c.NodeNumber, w.NodeNumber);
  EXPECT_EQ(c.ErrorCorrecting, w.ErrorCorrecting);
  EXPECT_EQ(c.ComPort, w.ComPort);
}

INSTANTIATE_TEST_SUITE_P(
    DropFiles, Boards,
    ::testing::Values(
        // ENiGMA: upper-case DOOR.SYS, LF lines, always COM1: at 57600.
        BoardCase{"enigma", DropFileKind::kDoorSys, true,
                  Want("Dana Whitfield", "dwhit", "Portland, OR", "123-456-7890", true, 30, 57600, 256, 3, true, 1)},
        BoardCase{"synchronet", DropFileKind::kDoorSys, true,
                  Want("Marcus Oyelaran", "Marcus", "Leeds, UK", "0113-496-0000", true, 90, 0, 59, 1, true, 0)},
        // Maximus on Linux: Door.Sys, Dorinfo1.Def, Chain.Txt.
        BoardCase{"maximus", DropFileKind::kDoorSys, true,
                  Want("JOHN DOE", "johnd", "Portland, OR", "503-555-0142", true, 30, 0, 45, 1, true, 0)},
        BoardCase{"synchronet", DropFileKind::kDorinfo, true,
                  Want("MARCUS OYELARAN", "MARCUS OYELARAN", "LEEDS, UK", "", true, 90, 38400, 59, 1, false, 1)},
        BoardCase{"maximus", DropFileKind::kDorinfo, true,
                  Want("JOHN DOE", "JOHN DOE", "Portland, OR", "", true, 30, 38400, 45, 1, false, 0)},
        BoardCase{"wwiv", DropFileKind::kDorinfo, true,
                  Want("SYSOP ", "SYSOP ", "Springfield, IL", "", true, 255, 0, 60, 1, false, 0)},
        BoardCase{"synchronet", DropFileKind::kCallinfo, true,
                  Want("Marcus Oyelaran", "Marcus Oyelaran", "Leeds, UK", "0113-496-0000", true, 90, 0, 59, 1, false,
                       0)},
        BoardCase{"wildcat", DropFileKind::kCallinfo, true,
                  Want("Jim Harrer", "Jim Harrer", "Bakersfield, CA", "555-555-5555", false, 1000, 9600, 120, 3, true,
                       2)},
        BoardCase{"synchronet", DropFileKind::kSfdoors, true,
                  Want("Marcus Oyelaran", "Marcus Oyelaran", "", "", true, 90, 0, 59, 1, false, 0)},
        BoardCase{"synchronet", DropFileKind::kChainTxt, true,
                  Want("MARCUS OYELARAN", "MARCUS", "", "", true, 90, 0, 59, 1, false, 0)},
        BoardCase{"maximus", DropFileKind::kChainTxt, true,
                  Want("JOHN DOE", "johnd", "", "", true, 30, 0, 45, 1, false, 0)},
        // WWIV 5 writes "KB" for a local rate and seconds as "3540.00": not numbers to this reader.
        BoardCase{"wwiv", DropFileKind::kChainTxt, false,
                  Want("Sysop Person", "SYSOP", "", "", true, 255, 0, 60, 1, false, 0)},
        BoardCase{"tribbs", DropFileKind::kTribbsSys, true,
                  Want("Lorna Petrakis", "Moonbeam", "", "", true, 50, 0, 45, 2, false, 0)},
        BoardCase{"tribbs-lower", DropFileKind::kTribbsSys, true,
                  Want("Otis Venn", "Otis", "", "", true, 20, 14400, 30, 1, true, 1)},
        BoardCase{"pcboard", DropFileKind::kPcboardSys, true,
                  Want("LORNA PETRAKIS", "LORNA PETRAKIS", "ATHENS, GA", "555-867-5309", true, 50, 0, 45, 1, true,
                       0)}));

// --- Messages ---

TEST(Messages, AMissingFileIsNamedWithTheDirectoryAsConfigured) {
  TempDir tmp;
  std::filesystem::create_directory(tmp.path() + "/nodeX1");
  struct Case {
    DropFileKind kind;
    const char* name;
  } cases[] = {{DropFileKind::kDoorSys, "DOOR.SYS"},       {DropFileKind::kDorinfo, "DORINFO1.DEF"},
               {DropFileKind::kCallinfo, "CALLINFO.BBS"},  {DropFileKind::kSfdoors, "SFDOORS.DAT"},
               {DropFileKind::kChainTxt, "CHAIN.TXT"},     {DropFileKind::kTribbsSys, "TRIBBS.SYS"},
               {DropFileKind::kPcboardSys, "PCBOARD.SYS"}, {DropFileKind::kDoor32Sys, "DOOR32.SYS"}};
  // However the directory line ends, the name follows one "/": that is the file looked for.
  for (const std::string& configured : {tmp.path() + "/nodeX1\\", tmp.path() + "/nodeX1/"}) {
    for (const auto& k : cases) {
      CallerData c;
      DropFileResult r = LoadDropFile(k.kind, configured, &c);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.message, "\xFE ERROR: " + tmp.path() + "/nodeX1/" + k.name + " not found!") << configured;
    }
  }
  // The current directory (an empty directory line) gives the bare name.
  CallerData c;
  EXPECT_EQ(LoadDropFile(DropFileKind::kDoorSys, "\\", &c).message, "\xFE ERROR: DOOR.SYS not found!");
}

TEST(Messages, ReadErrorsDifferByFormatAndNameTheFileAsFound) {
  TempDir tmp;
  std::filesystem::create_directory(tmp.path() + "/Drop");
  const std::string path = tmp.path() + "/Drop/";
  struct Case {
    DropFileKind kind;
    const char* file;
    std::string contents;
    std::string message;  // after path + file
  } cases[] = {
      {DropFileKind::kDoorSys, "door.sys", "COM1:\r\nfast\r\n", "\xFE ERROR: Could not read from file: "},
      {DropFileKind::kDorinfo, "DORINFO1.DEF", "a\nb\nc\nCOM1\n9600,N,8,1\n", "\xFE ERROR reading from file: "},
      {DropFileKind::kCallinfo, "CallInfo.Bbs", "N\n0\nC\nhigh\n", "\xFE ERROR reading from file: "},
      {DropFileKind::kSfdoors, "SFDOORS.DAT", "1\nN\np\nf\nlocal\n", "\xFE ERROR reading from file: "},
      {DropFileKind::kChainTxt, "chain.txt", "1\nA\nN\n4\n5\n6\n7\n8\n9\n10\nSL\n", "\xFE ERROR reading from file: "},
      {DropFileKind::kTribbsSys, "Tribbs.Sys", "1\nN\np\nhigh\n", "\xFE ERROR reading from file: "},
      {DropFileKind::kDoor32Sys, "DOOR32.SYS", "2\nsocket\n", "\xFE ERROR reading from file: "},
      {DropFileKind::kDoor32Sys, "door32.sys", "telnet\n5\n", "\xFE ERROR reading from file: "},
  };
  for (const auto& k : cases) {
    tmp.Write(std::string("Drop/") + k.file, k.contents);
    CallerData c;
    DropFileResult r = LoadDropFile(k.kind, path, &c);
    EXPECT_FALSE(r.ok) << k.file;
    const bool bang = k.kind != DropFileKind::kDoorSys && k.kind != DropFileKind::kDorinfo;
    EXPECT_EQ(r.message, k.message + path + k.file + (bang ? "!" : ""));
    std::filesystem::remove(path + k.file);
  }
}

TEST(Messages, AFileThatIsThereButCannotBeOpenedSaysWhy) {
  TempDir tmp;
  std::filesystem::create_directory(tmp.path() + "/node1");
  // A link to itself: there in the directory, and no file behind it (root reads any file, so a
  // permission cannot show this where the tests run as root).
  std::filesystem::create_symlink("Door.Sys", tmp.path() + "/node1/Door.Sys");
  CallerData c;
  DropFileResult r = LoadDropFile(DropFileKind::kDoorSys, tmp.path() + "/node1/", &c);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "\xFE ERROR opening file:  " + tmp.path() + "/node1/Door.Sys (" + std::strerror(ELOOP) + ")!");
  if (geteuid() != 0) {
    tmp.Write("node2/DOOR.SYS", "COM0:\n0\n8\n5\n");
    std::filesystem::permissions(tmp.path() + "/node2/DOOR.SYS", std::filesystem::perms::none);
    r = LoadDropFile(DropFileKind::kDoorSys, tmp.path() + "/node2/", &c);
    EXPECT_EQ(r.message, "\xFE ERROR opening file:  " + tmp.path() + "/node2/DOOR.SYS (" + std::strerror(EACCES) + ")!");
  }
}

TEST(Messages, AFileTheDoorMayReadButNotWriteIsRead) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes any file";
  TempDir tmp;
  tmp.Write("DOOR.SYS", "COM0:\n0\n8\n5\n");
  std::filesystem::permissions(tmp.path() + "/DOOR.SYS", std::filesystem::perms::owner_read);
  CallerData c;
  ASSERT_TRUE(LoadDropFile(DropFileKind::kDoorSys, tmp.path() + "/", &c).ok);
  EXPECT_EQ(c.NodeNumber, 5);
}

// --- DOOR32.SYS: comm type and handle ---

std::string Door32(const std::string& type, const std::string& handle) {
  return type + "\r\n" + handle + "\r\n19200\r\nBoard\r\n1\r\nAda Lovelace\r\nada\r\n10\r\n60\r\n1\r\n4\r\n";
}

TEST(Door32, CommTypeAndHandleAreCheckedUnlessALineIsGiven) {
  struct Case {
    const char* type;
    const char* handle;
    const char* complaint;  // the end of the message without --line; null: loads
  } cases[] = {
      {"2", "7", nullptr},
      {"1", "3", nullptr},
      {"0", "-1", nullptr},  // local: no handle needed
      {"3", "7", " is not 0 (local), 1 (serial) or 2 (telnet)!"},
      {"65538", "7", " is not 0 (local), 1 (serial) or 2 (telnet)!"},  // low 16 bits are 2
      {"-65534", "7", " is not 0 (local), 1 (serial) or 2 (telnet)!"},
      {"2", "-1", " is not a descriptor!"},
      {"2", "0", " is the door's standard input, output or error (--line=stdio if the caller is there)!"},
      {"1", "1", " is the door's standard input, output or error (--line=stdio if the caller is there)!"},
      {"2", "2", " is the door's standard input, output or error (--line=stdio if the caller is there)!"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.type) + " " + k.handle);
    TempDir tmp;
    tmp.Write("DOOR32.SYS", Door32(k.type, k.handle));
    CallerData c;
    DropFileResult r = LoadDropFile(DropFileKind::kDoor32Sys, tmp.path() + "/", &c);
    EXPECT_EQ(r.ok, k.complaint == nullptr) << r.message;
    if (k.complaint) {
      EXPECT_EQ(r.message.rfind("\xFE ERROR: Comm ", 0), 0u) << r.message;
      EXPECT_NE(r.message.find(" in " + tmp.path() + "/DOOR32.SYS" + k.complaint), std::string::npos) << r.message;
    }
    // A line named by the sysop replaces both: every one of these loads.
    CallerData d;
    DropFileOptions given;
    given.line_given = true;
    EXPECT_TRUE(LoadDropFile(DropFileKind::kDoor32Sys, tmp.path() + "/", &d, given).ok);
    EXPECT_EQ(d.CallerName, "Ada Lovelace");
    EXPECT_EQ(d.NodeNumber, 4);
  }
}

TEST(Door32, AHandleBeyond32BitsIsAReadErrorOfARemoteCaller) {
  // Remote, so that the door ends at once as for any remote caller's start-up error, not after a
  // goodbye to a line that was never opened; comm type 0 stays local.
  for (const char* type : {"2", "0"}) {
    TempDir tmp;
    tmp.Write("DOOR32.SYS", Door32(type, "99999999999"));
    CallerData c;
    DropFileResult r = LoadDropFile(DropFileKind::kDoor32Sys, tmp.path() + "/", &c);
    EXPECT_EQ(r.message, "\xFE ERROR reading from file: " + tmp.path() + "/DOOR32.SYS!");
    EXPECT_EQ(c.CallerBaud != 0, std::string(type) == "2") << type;
  }
}

// --- Which name keys the record ---

TEST(NameChoice, AliasComesFromDoorSysAndDoor32SysOnly) {
  std::vector<std::string> door_sys(38, "");
  door_sys[0] = "COM0:";
  door_sys[3] = "1";
  door_sys[14] = "10";
  door_sys[18] = "60";
  door_sys[9] = "Ada Lovelace";
  door_sys[35] = "countess";
  auto with_alias = [door_sys](const std::string& alias) mutable {
    door_sys[35] = alias;
    std::string text;
    for (const std::string& l : door_sys) text += l + "\r\n";
    return text;
  };
  const std::string door_sys_text = with_alias("countess");
  struct Case {
    DropFileKind kind;
    const char* file;
    std::string contents;
    const char* real;
    const char* alias;  // null: --name=alias is refused
  } cases[] = {
      {DropFileKind::kDoorSys, "DOOR.SYS", door_sys_text, "Ada Lovelace", "countess"},
      {DropFileKind::kDoorSys, "DOOR.SYS", "COM0:\r\n0\r\n\r\n1\r\n\r\n\r\n\r\n\r\n\r\nAda Lovelace\r\n",
       "Ada Lovelace", nullptr},  // a short DOOR.SYS has no alias line
      {DropFileKind::kDoor32Sys, "DOOR32.SYS", Door32("0", "0"), "Ada Lovelace", "ada"},
      {DropFileKind::kDoor32Sys, "DOOR32.SYS", "0\r\n0\r\n0\r\nB\r\n1\r\nAda Lovelace\r\n\r\n10\r\n60\r\n1\r\n1\r\n",
       "Ada Lovelace", nullptr},
      // Blanks only are no alias either: every such caller would share one record.
      {DropFileKind::kDoorSys, "DOOR.SYS", with_alias("   "), "Ada Lovelace", nullptr},
      {DropFileKind::kDoor32Sys, "DOOR32.SYS",
       "0\r\n0\r\n0\r\nB\r\n1\r\nAda Lovelace\r\n \xFF \r\n10\r\n60\r\n1\r\n1\r\n", "Ada Lovelace", nullptr},
      {DropFileKind::kDoorSys, "DOOR.SYS", with_alias(" countess "), "Ada Lovelace", " countess "},
      // One name only: it stays, whichever is asked for.
      {DropFileKind::kSfdoors, "SFDOORS.DAT", "1\nAda Lovelace\n", "Ada Lovelace", "Ada Lovelace"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.file);
    TempDir tmp;
    tmp.Write(k.file, k.contents);
    CallerData real;
    ASSERT_TRUE(LoadDropFile(k.kind, tmp.path() + "/", &real).ok);
    EXPECT_EQ(real.CallerName, k.real);
    DropFileOptions alias;
    alias.name = NameChoice::kAlias;
    CallerData c;
    DropFileResult r = LoadDropFile(k.kind, tmp.path() + "/", &c, alias);
    if (k.alias) {
      ASSERT_TRUE(r.ok) << r.message;
      EXPECT_EQ(c.CallerName, k.alias);
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.message.rfind("\xFE ERROR: " + tmp.path() + "/" + k.file + " gives no alias (line ", 0), 0u)
          << r.message;
    }
  }
}

TEST(Messages, AFileFarTooBigForADropFileIsAReadError) {
  TempDir tmp;
  tmp.Write("DOOR.SYS", "COM0:\r\n" + std::string(2 << 20, 'x'));
  CallerData c;
  DropFileResult r = LoadDropFile(DropFileKind::kDoorSys, tmp.path() + "/", &c);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("Could not read from file"), std::string::npos);
}

// --- Finding the file ---

TEST(Lookup, AnySpellingOfTheNameIsFound) {
  for (const char* spelling : {"DOOR.SYS", "door.sys", "Door.Sys", "dOoR.sYs"}) {
    TempDir tmp;
    tmp.Write(spelling, "COM0:\n0\n8\n5\n");
    CallerData c;
    ASSERT_TRUE(LoadDropFile(DropFileKind::kDoorSys, tmp.path() + "/", &c).ok) << spelling;
    EXPECT_EQ(c.NodeNumber, 5) << spelling;
  }
}

TEST(Lookup, TheNewestSpellingWinsOverALeftover) {
  TempDir tmp;
  tmp.Write("door.sys", "COM0:\n0\n8\n1\n");
  tmp.Write("DOOR.SYS", "COM0:\n0\n8\n2\n");
  auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(tmp.path() + "/door.sys", now - std::chrono::hours(2));
  std::filesystem::last_write_time(tmp.path() + "/DOOR.SYS", now);
  CallerData c;
  ASSERT_TRUE(LoadDropFile(DropFileKind::kDoorSys, tmp.path() + "/", &c).ok);
  EXPECT_EQ(c.NodeNumber, 2);
}

TEST(Lookup, DropPathSeparators) {
  TempDir tmp;
  std::filesystem::create_directory(tmp.path() + "/node7");
  tmp.Write("node7/DOOR.SYS", "COM0:\n0\n8\n7\n");
  tmp.Write("DOOR.SYS", "COM0:\n0\n8\n9\n");  // in the working directory
  struct Case {
    std::string path;
    int node;
  } cases[] = {{tmp.path() + "/node7/", 7}, {tmp.path() + "/node7\\", 7}, {tmp.path() + "/node7/\\", 7},
               {"node7/", 7},               {"node7\\", 7},              {"\\", 9}, {"./", 9}};
  for (const auto& k : cases) {
    CallerData c;
    DropFileResult r = LoadDropFile(DropFileKind::kDoorSys, k.path, &c);
    ASSERT_TRUE(r.ok) << k.path << ": " << r.message;
    EXPECT_EQ(c.NodeNumber, k.node) << k.path;
  }
}

TEST(Lookup, FileExists) {
  TempDir tmp;
  tmp.Write("Tribbs.Sys", "x");
  std::filesystem::create_directory(tmp.path() + "/DOOR.SYS");
  EXPECT_TRUE(FileExists(tmp.path() + "/tribbs.sys"));
  EXPECT_TRUE(FileExists(tmp.path() + "\\TRIBBS.SYS"));
  EXPECT_FALSE(FileExists(tmp.path() + "/door.sys"));  // a directory is no drop file
  EXPECT_FALSE(FileExists(tmp.path() + "/nothing"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(tmp.path() + "/missing-dir/tribbs.sys"));
}

// --- PCBOARD.SYS and USERS ---

std::string Block(const std::string& fixture) {
  std::ifstream in(kFixtures + "pcboard/" + fixture, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Pcboard : public ::testing::Test {
 protected:
  void SetUp() override {
    pcb_ = Block("PCBOARD.SYS");
    users_ = Block("USERS");
    ASSERT_GE(pcb_.size(), 128u);
    ASSERT_EQ(users_.size(), 1200u);
  }
  DropFileResult Load(CallerData* c) {
    tmp_.Write("pcboard.sys", pcb_);
    tmp_.Write("USERS", users_);
    return LoadDropFile(DropFileKind::kPcboardSys, tmp_.path() + "/", c);
  }
  void SetRecord(int16_t n) {
    pcb_[23] = static_cast<char>(n & 0xff);
    pcb_[24] = static_cast<char>((n >> 8) & 0xff);
  }
  std::string Dir() const { return tmp_.path() + "/"; }
  TempDir tmp_;
  std::string pcb_, users_;
};

TEST_F(Pcboard, FieldsFromBothFiles) {
  pcb_.replace(18, 5, "14400");
  pcb_[125] = '2';
  pcb_[111] = static_cast<char>(200);  // unsigned byte
  pcb_[11] = 'N';
  pcb_[10] = '0';
  users_[800 + 107] = static_cast<char>(255);
  CallerData c;
  ASSERT_TRUE(Load(&c).ok);
  EXPECT_EQ(c.CallerBaud, 14400);
  EXPECT_EQ(c.ComPort, 2);
  EXPECT_EQ(c.NodeNumber, 200);
  EXPECT_FALSE(c.AnsiEnabled);
  EXPECT_FALSE(c.ErrorCorrecting);
  EXPECT_EQ(c.SecurityLevel, 255);
  EXPECT_EQ(c.TimeAllowed, 45);
}

TEST_F(Pcboard, EdgeCases) {
  struct Case {
    const char* what;
    size_t offset;
    std::string bytes;
    int32_t baud;
    int port;
    const char* name;
  } cases[] = {
      {"speed in letters", 18, "Local", 0, 0, "LORNA PETRAKIS"},
      {"speed with blanks", 18, " 2400", 2400, 0, "LORNA PETRAKIS"},
      {"blank port byte", 125, " ", 0, -16, "LORNA PETRAKIS"},
      {"port 0", 125, "0", 0, 0, "LORNA PETRAKIS"},
      {"blank name", 84, std::string(25, ' '), 0, 0, ""},
      {"name with a control byte", 84, "LORNA\x1b PETRAKIS", 0, 0, "LORNA PETRAKIS"},
  };
  for (const auto& k : cases) {
    std::string saved = pcb_;
    pcb_.replace(k.offset, k.bytes.size(), k.bytes);
    CallerData c;
    ASSERT_TRUE(Load(&c).ok) << k.what;
    EXPECT_EQ(c.CallerBaud, k.baud) << k.what;
    EXPECT_EQ(c.ComPort, k.port) << k.what;
    EXPECT_EQ(c.CallerName, k.name) << k.what;
    EXPECT_EQ(c.CallerAlias, k.name) << k.what;
    pcb_ = saved;
  }
}

TEST_F(Pcboard, FailuresSetNoCallerData) {
  struct Case {
    const char* what;
    int16_t record;   // 0 keeps the fixture's
    size_t pcb_size;  // 0 keeps the whole file
    const char* message;  // the file as found
  } cases[] = {
      {"127 bytes", 0, 127, "pcboard.sys!"},
      {"record number 0", 0, 0, "USERS!"},
      {"negative record number", -1, 0, "USERS!"},
      {"record past the end", 4, 0, "USERS!"},
  };
  for (const auto& k : cases) {
    std::string saved = pcb_;
    if (k.record != 0) SetRecord(k.record);
    if (std::string(k.what) == "record number 0") SetRecord(0);
    if (k.pcb_size) pcb_.resize(k.pcb_size);
    CallerData c;
    DropFileResult r = Load(&c);
    EXPECT_FALSE(r.ok) << k.what;
    EXPECT_EQ(r.message, "\xFE ERROR reading from file: " + Dir() + k.message) << k.what;
    EXPECT_EQ(c.CallerName, "") << k.what;
    EXPECT_EQ(c.ComPort, 0) << k.what;
    EXPECT_EQ(c.TimeAllowed, 60) << k.what;
    pcb_ = saved;
  }
}

TEST_F(Pcboard, APartialLastRecordIsNotRead) {
  users_.resize(1199);
  CallerData c;
  EXPECT_FALSE(Load(&c).ok);
  SetRecord(2);
  CallerData d;
  ASSERT_TRUE(Load(&d).ok);
  EXPECT_EQ(d.CallerCity, "MACON, GA");
  EXPECT_EQ(d.SecurityLevel, 20);
}

TEST_F(Pcboard, MissingUsers) {
  tmp_.Write("PCBOARD.SYS", pcb_);
  CallerData c;
  DropFileResult r = LoadDropFile(DropFileKind::kPcboardSys, tmp_.path() + "/", &c);
  EXPECT_EQ(r.message, "\xFE ERROR: " + Dir() + "USERS not found!");
}

}  // namespace
