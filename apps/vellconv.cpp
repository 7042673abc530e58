#include "platform/program_info.h"
#include "tools/convert/convert.h"

namespace {

const ProgramInfo kProgram{"vellconv", "0.6",
                           "Usage: vellconv\n"
                           "Turns the CHAIN.TXT in the current directory into a DOOR.SYS beside it.\n"
                           "\n"
                           "  --help          show this help and exit\n"
                           "  --version       show the version and exit\n"};

}  // namespace

int main(int argc, char** argv) {
  // Only these two are looked at: the tool takes no arguments, and asking what it is must never
  // write a Door.Sys over the board's.
  if (AnswerHelpOrVersion(argc, argv, kProgram)) return 0;
  return VellconvMain();
}
