// The vellconv program itself, run as a sysop runs it: in the node directory, no arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

int RunVellconvIn(const std::string& dir) {
  const std::string bin = std::string(VELLORA_BIN_DIR) + "/vellconv";
  EXPECT_TRUE(std::filesystem::exists(bin)) << bin;
  const std::string cmd = "cd '" + dir + "' && '" + bin + "' > screen.out 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VellconvProgram, WritesDoorSysAndExitsZero) {
  TempDir tmp;
  tmp.Write("CHAIN.TXT", "7\nZED\nZed Zulu\n\n30\nM\n0\n12/20/26\n80\n24\n40\n0\n0\n1\n1\n1800\n"
                         "/g/\n/d/\nlog\n19200\n2\nBBS\nSysop\n");
  EXPECT_EQ(RunVellconvIn(tmp.path()), 0);
  const std::string door = tmp.Read("Door.Sys");
  EXPECT_EQ(door.substr(0, 14), "COM2:\r\n19200\r\n");
  EXPECT_NE(tmp.Read("screen.out").find("Writing Door.Sys"), std::string::npos);
}

TEST(VellconvProgram, ExitsNonzeroWhenDoorSysCannotBeCreated) {
  TempDir tmp;
  tmp.Write("Chain.Txt", "1\nA\n");
  std::filesystem::create_directory(tmp.path() + "/door.sys");
  tmp.Write("door.sys/keep", "x");
  EXPECT_NE(RunVellconvIn(tmp.path()), 0);
  EXPECT_NE(tmp.Read("screen.out").find("Door.Sys cannot be written"), std::string::npos);
}

}  // namespace
