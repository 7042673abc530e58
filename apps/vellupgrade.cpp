#include "platform/program_info.h"
#include "tools/upgrade/upgrade.h"

namespace {

const ProgramInfo kProgram{"vellupgrade", "1.4",
                           "Usage: vellupgrade\n"
                           "Converts the previous release's Stats.Dat in the current directory.\n"
                           "\n"
                           "  --help          show this help and exit\n"
                           "  --version       show the version and exit\n"};

}  // namespace

int main(int argc, char** argv) {
  // Only these two are looked at: the tool takes no arguments, and asking what it is must never
  // convert the game's Stats.Dat.
  if (AnswerHelpOrVersion(argc, argv, kProgram)) return 0;
  return VellupgradeMain();
}
