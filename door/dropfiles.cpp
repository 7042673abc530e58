// The readers the configuration calls by BBS type: load the drop file into the caller data, or
// tell the sysop what is wrong and end the door.
#include "door/dropfiles.h"

#include "door/caller_data.h"
#include "door/config.h"
#include "door/startup.h"

namespace {

void Read(DropFileKind kind) {
  DropFileResult r = LoadDropFile(kind, gConfig.DropPath, &gCaller);
  if (!r.ok) DoorStartupError(r.message);
}

}  // namespace

void ReadDoorSys() { Read(DropFileKind::kDoorSys); }
void ReadDorinfo() { Read(DropFileKind::kDorinfo); }
void ReadCallinfo() { Read(DropFileKind::kCallinfo); }
void ReadSfdoors() { Read(DropFileKind::kSfdoors); }
void ReadChainTxt() { Read(DropFileKind::kChainTxt); }
void ReadTribbsSys() { Read(DropFileKind::kTribbsSys); }
void ReadPcboardSys() { Read(DropFileKind::kPcboardSys); }

void ReadDoor32Sys() {
  Read(DropFileKind::kDoor32Sys);
  // The board hands over the caller's line as an open descriptor; a --line given by the sysop
  // still wins.
  if (gCaller.CommType == 0 || gConfig.LineGiven) return;
  gConfig.Line = LineSpec{};
  gConfig.Line.kind = LineKind::kFd;
  gConfig.Line.fd = static_cast<int>(gCaller.CommHandle);
  gConfig.Line.telnet = gCaller.CommType == 2;
  gConfig.LineFromDropFile = true;
}
