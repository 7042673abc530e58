// The sysop's function keys on the local keyboard, and the DOS shell.
#pragma once

#include <cstdint>

struct Door;

// What a key read from the sysop's keyboard turned out to be.
enum class LocalKeyKind {
  kKey,   // an ordinary key, given back to the reader
  kDone,  // a function key, carried out here (or one with no use, dropped)
  kChat,  // F10: the reader that took it runs the chat, when none runs yet
};
// Reads a local key. An extended key is carried out here (F6/F7 take or give five minutes, F9
// ends the door, HOME turns the status page, ALT+D drops to the shell); F10 is only told.
LocalKeyKind TakeLocalKey(Door& door, uint8_t* key);
// For a wait on the caller's line, which has no screen of its own: carries out F9, F6, F7 and
// Home when one is next on the keyboard and leaves any other key (a chat, the shell, an ordinary
// key) for the next key wait. It reads no further key and waits for none.
void ServeSysopWhileSending(Door& door);
void DoorDosShell(Door& door);
