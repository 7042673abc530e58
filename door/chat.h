// Sysop chat: split screen for ANSI callers, a line chat otherwise.
#pragma once

extern bool InChat;

void ChatMode();
bool DetectAnsi();
