// Placeholder until the chat lands: F10 does nothing yet.
#include "door/chat.h"

bool InChat = false;

void ChatMode() {}
bool DetectAnsi() { return true; }
