// Directory look-ups: every spelling of a name, and paths joined as the messages show them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dirs.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FindSpellings, EverySpellingInNameOrderAndNothingElse) {
  TempDir dir;
  dir.Write("door.sys", "a");
  dir.Write("DOOR.SYS", "b");
  dir.Write("Door.Sys", "c");
  dir.Write("door.sy", "d");
  dir.Write("door.sysx", "e");
  std::vector<std::string> names;
  EXPECT_EQ(FindSpellings(dir.path(), "DoOr.SyS", &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"DOOR.SYS", "Door.Sys", "door.sys"}));
  EXPECT_EQ(FindSpellings(dir.path(), "nothing", &names), 0);
  EXPECT_TRUE(names.empty());
  EXPECT_NE(FindSpellings(dir.path() + "/missing", "door.sys", &names), 0);
}

TEST(JoinPath, OneSeparatorAndTheWorkingDirectoryLeftOut) {
  struct Case {
    const char* dir;
    const char* want;
  } const cases[] = {{"/bbs", "/bbs/x"}, {"/bbs/", "/bbs/x"}, {"/", "/x"}, {".", "x"}, {"", "x"}, {"rel", "rel/x"}};
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.dir, "x"), c.want) << c.dir;
}

TEST(TextCase, OnlyAsciiLettersChange) {
  EXPECT_EQ(UpperCase("c:\\bbs\\node1 \xe4"), "C:\\BBS\\NODE1 \xe4");
  EXPECT_TRUE(SameTextIgnoringCase("Stats.Dat", "STATS.DAT"));
  EXPECT_FALSE(SameTextIgnoringCase("Stats.Dat", "Stats.Da"));
  EXPECT_FALSE(SameTextIgnoringCase("\xe4", "\xc4"));
}

}  // namespace
