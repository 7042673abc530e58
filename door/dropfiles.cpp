// Placeholder until the drop-file readers land: each BBS type stops with a clear message.
#include "door/dropfiles.h"

#include "door/startup.h"

namespace {
[[noreturn]] void NotYet(const char* name) {
  DoorStartupError(std::string("\xFE ERROR: Reading ") + name + " is not built yet; use /L for a local logon.");
}
}  // namespace

void ReadDoorSys() { NotYet("DOOR.SYS"); }
void ReadDorinfo() { NotYet("DORINFO1.DEF"); }
void ReadCallinfo() { NotYet("CALLINFO.BBS"); }
void ReadSfdoors() { NotYet("SFDOORS.DAT"); }
void ReadChainTxt() { NotYet("CHAIN.TXT"); }
void ReadTribbsSys() { NotYet("TRIBBS.SYS"); }
void ReadPcboardSys() { NotYet("PCBOARD.SYS"); }
bool FileExists(const std::string&) { return false; }
