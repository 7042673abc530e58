// The drop-file readers: each fills gCaller from its file in gConfig.DropPath or ends the door.
#pragma once

#include <string>

void ReadDoorSys();
void ReadDorinfo();
void ReadCallinfo();
void ReadSfdoors();
void ReadChainTxt();
void ReadTribbsSys();
void ReadPcboardSys();
bool FileExists(const std::string& name);
