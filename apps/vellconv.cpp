#include <cstdio>
#include <cstring>

#include "tools/convert/convert.h"

namespace {

const char kUsage[] =
    "Usage: vellconv\n"
    "Turns the CHAIN.TXT in the current directory into a DOOR.SYS beside it.\n"
    "\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // Only these two are looked at: the tool takes no arguments, and asking what it is must never
  // write a Door.Sys over the board's.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("vellconv 0.6");
      return 0;
    }
  }
  return VellconvMain();
}
