#include <cstdio>
#include <cstring>

#include "tools/upgrade/upgrade.h"

namespace {

const char kUsage[] =
    "Usage: vellupgrade\n"
    "Converts the previous release's Stats.Dat in the current directory.\n"
    "\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // Only these two are looked at: the tool takes no arguments, and asking what it is must never
  // convert the game's Stats.Dat.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("vellupgrade 1.4");
      return 0;
    }
  }
  return VellupgradeMain();
}
