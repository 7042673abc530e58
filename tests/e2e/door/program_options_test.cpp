// The three programs answer --help and --version alike, on standard output with code 0, and do
// nothing else: no drop file converted, no Stats.Dat upgraded, no door started.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

struct OptionCase {
  const char* program;
  std::vector<std::string> args;
  const char* out_start;  // all of standard output for a version line
  bool help;
};

const char kHelpEnd[] = "  --version       show the version and exit\n";

const OptionCase kCases[] = {
    {"vellora", {"--version"}, "vellora 1.4\n", false},
    {"vellora", {"door.cfg", "/L", "--version", "--help"}, "vellora 1.4\n", false},
    {"vellora", {"--help", "--line=nowhere"}, "Usage: vellora CONFIG [/L | IRQ] ", true},
    {"vellora", {"-h"}, "Usage: vellora CONFIG [/L | IRQ] ", true},
    {"vellconv", {"--version"}, "vellconv 0.6\n", false},
    {"vellconv", {"x", "--help", "--version"}, "Usage: vellconv\n", true},
    {"vellupgrade", {"--version"}, "vellupgrade 1.4\n", false},
    {"vellupgrade", {"--help"}, "Usage: vellupgrade\n", true},
};

TEST(ProgramOptions, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
  TempDir tmp;
  const std::string work = tmp.path() + "/node";
  std::filesystem::create_directory(work);
  // What each program would act on, were it to run.
  const std::string chain = "7\nZED\nZed Zulu\n\n30\nM\n0\n12/20/26\n80\n24\n40\n0\n0\n1\n1\n1800\n";
  tmp.Write("node/CHAIN.TXT", chain);
  tmp.Write("node/Stats.Dat", std::string(14, '\0'));
  tmp.Write("node/door.cfg", "GAP\r\n" + work + "/\r\nTest Board\r\nSysop\r\n0\r\n");
  for (const OptionCase& c : kCases) {
    std::string cmd = "cd '" + work + "' && '" + std::string(VELLORA_BIN_DIR) + "/" + c.program + "'";
    for (const std::string& a : c.args) cmd += " '" + a + "'";
    cmd += " > ../out 2> ../err < /dev/null";
    const int status = std::system(cmd.c_str());
    SCOPED_TRACE(cmd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string out = tmp.Read("out");
    if (c.help) {
      EXPECT_EQ(out.rfind(c.out_start, 0), 0u) << out;
      ASSERT_GE(out.size(), sizeof kHelpEnd - 1);
      EXPECT_EQ(out.substr(out.size() - (sizeof kHelpEnd - 1)), kHelpEnd);
    } else {
      EXPECT_EQ(out, c.out_start);
    }
    EXPECT_EQ(tmp.Read("err"), "");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(work)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(tmp.Read("node/CHAIN.TXT"), chain);
    EXPECT_EQ(tmp.Read("node/Stats.Dat"), std::string(14, '\0'));
  }
}

}  // namespace
