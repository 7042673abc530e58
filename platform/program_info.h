// --help and --version, answered the same way by the door and both tools, as GNU programs do:
// the usage text, or the name and version on one line, on standard output; the program then ends
// with code 0 before it has looked at any file.
#pragma once

#include <cstdio>
#include <string_view>

struct ProgramInfo {
  const char* name;     // as the version line gives it
  const char* version;
  const char* usage;    // the whole --help text
};

// True when `arg` was --help (or -h) or --version (and is answered).
inline bool AnswerHelpOrVersion(std::string_view arg, const ProgramInfo& info) {
  if (arg == "--help" || arg == "-h") {
    std::fputs(info.usage, stdout);
    return true;
  }
  if (arg == "--version") {
    std::printf("%s %s\n", info.name, info.version);
    return true;
  }
  return false;
}

// For a program that takes no arguments: the first --help or --version among them is answered
// and the rest are not looked at. True when one was answered.
inline bool AnswerHelpOrVersion(int argc, char** argv, const ProgramInfo& info) {
  for (int i = 1; i < argc; ++i)
    if (AnswerHelpOrVersion(argv[i], info)) return true;
  return false;
}
