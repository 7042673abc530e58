#include "platform/linux_shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

TEST(ShellChoice, EnvironmentValuesMustBeAbsoluteExecutables) {
  const std::set<std::string> executables = {"/opt/dos/command", "/bin/bash"};
  auto usable = [&](const std::string& p) { return executables.count(p) > 0; };
  const struct {
    const char* comspec;
    const char* shell;
    const char* want;
  } cases[] = {
      {"/opt/dos/command", "/bin/bash", "/opt/dos/command"},
      {nullptr, "/bin/bash", "/bin/bash"},
      {"", "/bin/bash", "/bin/bash"},
      {"COMMAND.COM", "/bin/bash", "/bin/bash"},      // relative: never from the working folder
      {"C:\\COMMAND.COM", nullptr, "/bin/sh"},
      {"/no/such/shell", "bash", "/bin/sh"},
      {nullptr, nullptr, "/bin/sh"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseInterpreter(c.comspec, c.shell, usable), c.want)
        << (c.comspec ? c.comspec : "(null)") << " / " << (c.shell ? c.shell : "(null)");
  // The real test: a directory is not an executable.
  EXPECT_EQ(ChooseInterpreter("/tmp", nullptr), "/bin/sh");
}

TEST(ShellRun, RunsWaitsAndPutsSignalHandlingBack) {
  const auto dir = std::filesystem::temp_directory_path() / ("vl_shell_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto script = dir / "shell.sh";
  const auto mark = dir / "ran";
  {
    std::ofstream out(script);
    // A signal ignored when a shell starts cannot be trapped: the trap firing shows the child got
    // default handling although the runner ignores SIGINT meanwhile.
    out << "#!/bin/sh\ntrap 'echo ran > \"" << mark.string() << "\"; exit 0' INT\nkill -INT $$\nsleep 1\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  EXPECT_TRUE(RunInterpreter(script.string(), -1));
  EXPECT_TRUE(std::filesystem::exists(mark));
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  EXPECT_FALSE(RunInterpreter((dir / "missing").string(), -1));
  std::filesystem::remove_all(dir);
}
