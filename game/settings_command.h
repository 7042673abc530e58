// `vellora --settings`: the sysop menu's settings in Stats.Dat, shown or changed from the shell,
// so a new install can be set up before the first caller arrives.
#pragma once

#include <string>
#include <vector>

// `args`: none to show the settings, or any of seclevel=N, betlimit=N, bells=on|off,
// random=on|off to change them (all or none). Stats.Dat is in DataDir(). What is shown
// goes to *out, what went wrong to *err (one line each). Returns the exit code: 0, 2 for a bad
// argument, 1 when Stats.Dat cannot be read or written.
int RunSettingsCommand(const std::vector<std::string>& args, std::string* out, std::string* err);
