// A door started by each kind of board: its drop file copied into a node directory, door.cfg
// naming the BBS type, DoorStart run as main runs it. The sysop's status line then shows the
// caller's name and security level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/caller_data.h"
#include "door/config.h"
#include "door/output.h"
#include "door/startup.h"
#include "tests/support/door_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_visit.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(VELLORA_FIXTURES) + "/dropfiles/";

struct Visit {
  int code = -1;
  std::string row24, row25;  // the status line while the door runs
  CallerData caller;
  std::string screen_after;  // the local screen once the door has ended
  bool loaded = false;
};

Visit StartDoor(DoorHarness& h, const std::string& cfg_line2, const std::string& type) {
  std::ofstream("door.cfg", std::ios::binary)
      << type << "\r\n" << cfg_line2 << "\r\nHarbor Lights\r\nRob Castellan\r\n0\r\n";
  std::vector<std::string> storage = {"vellora", "door.cfg"};
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  int code = -1;
  EXPECT_TRUE(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), TestDoor().config, &code));
  Visit v;
  v.code = h.Run([&] {
    DoorStart(TestDoor());
    v.row24 = h.LocalRow(24);
    v.row25 = h.LocalRow(25);
    v.caller = TestDoor().caller;
  });
  v.screen_after = h.LocalText();
  v.loaded = TestDoor().config.ConfigLoaded;
  return v;
}

// Copies a fixture directory into ./Node1.
void CopyBoard(const std::string& board) {
  fs::create_directories("Node1");
  for (const auto& e : fs::directory_iterator(kFixtures + board))
    fs::copy_file(e.path(), fs::path("Node1") / e.path().filename(), fs::copy_options::overwrite_existing);
}

struct BoardCase {
  const char* type;
  const char* board;
  const char* line2_suffix;  // after the node directory's path
  const char* name;
  int level;
  const char* rate;
};

class StartFromBoard : public ::testing::TestWithParam<BoardCase> {};

TEST_P(StartFromBoard, StatusLineShowsTheCaller) {
  const BoardCase& k = GetParam();
  TempDir tmp;
  DoorHarness h;
  CopyBoard(k.board);
  Visit v = StartDoor(h, tmp.path() + "/Node1" + k.line2_suffix, k.type);
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.caller.CallerName, k.name);
  EXPECT_EQ(v.row24.substr(0, 1 + std::string(k.name).size()), std::string(" ") + k.name) << v.row24;
  EXPECT_NE(v.row25.find("Security Level: " + std::to_string(k.level)), std::string::npos) << v.row25;
  EXPECT_NE(v.row25.find(k.rate), std::string::npos) << v.row25;
  EXPECT_EQ(v.screen_after.find("ERROR"), std::string::npos) << v.screen_after;
}

INSTANTIATE_TEST_SUITE_P(
    Local, StartFromBoard,
    ::testing::Values(BoardCase{"GAP", "synchronet", "", "Marcus Oyelaran", 90, "(LOCAL)"},
                      BoardCase{"gap", "maximus", "/", "JOHN DOE", 30, "(LOCAL)"},
                      BoardCase{"RBBS", "wwiv", "\\", "SYSOP ", 255, "(LOCAL)"},
                      BoardCase{"WC", "synchronet", "", "Marcus Oyelaran", 90, "(LOCAL)"},
                      BoardCase{"SF", "synchronet", "/", "Marcus Oyelaran", 90, "(LOCAL)"},
                      BoardCase{"WWIV", "synchronet", "", "MARCUS OYELARAN", 90, "(LOCAL)"},
                      BoardCase{"Tribbs", "tribbs", "", "Lorna Petrakis", 50, "(LOCAL)"},
                      BoardCase{"PCB", "pcboard", "", "LORNA PETRAKIS", 50, "(LOCAL)"}));

// ENiGMA runs its doors on standard I/O and names COM1: at 57600 in an upper-case DOOR.SYS.
INSTANTIATE_TEST_SUITE_P(Remote, StartFromBoard,
                         ::testing::Values(BoardCase{"GAP", "enigma", "/", "Dana Whitfield", 30, "(57600)"}));

TEST(StartFromBoardErrors, DropFileProblemsEndTheDoorWithTheirMessage) {
  struct Case {
    const char* type;
    const char* file;
    const char* contents;  // null: no file
    const char* message;   // after the directory, as configured
  } cases[] = {
      {"GAP", nullptr, nullptr, "/node1/DOOR.SYS not found!"},
      {"WWIV", "chain.txt", nullptr, "/node1/CHAIN.TXT not found!"},
      {"WWIV", "chain.txt", "1\nA\nN\n\n\n\n\n\n\n\nhigh\n", "/node1/chain.txt!"},  // the name as found
      {"PCB", "PCBOARD.SYS", "too short", "/node1/USERS not found!"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.message);
    TempDir tmp;
    DoorHarness h;
    fs::create_directories("node1");
    if (k.contents) std::ofstream(std::string("node1/") + k.file, std::ios::binary) << k.contents;
    Visit v = StartDoor(h, tmp.path() + "/node1", k.type);
    EXPECT_EQ(v.code, 0);
    EXPECT_TRUE(v.loaded);  // the long closing banner
    EXPECT_NE(v.screen_after.find(tmp.path() + k.message), std::string::npos) << v.screen_after;
    EXPECT_GE(TestDoor().local.Bells(), 2u);
  }
}

}  // namespace
