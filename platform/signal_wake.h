// The door's ending signals (SIGTERM, SIGHUP, SIGINT) reach every wait: the handler notes the signal
// and writes a byte to a pipe that each poll of the door also watches, so a signal that arrives just
// before a wait still ends it at once. Nothing is read from the pipe until the signal is dealt with.
#pragma once

// Makes the pipe (once; later calls do nothing). Called before the handlers are installed.
void SignalWakeInit();
// From a signal handler: async-signal-safe.
void SignalWakeNotify();
// The pipe's read end to poll for POLLIN, or -1 when there is none.
int SignalWakeFd();
// True while a notified signal has not been cleared.
bool SignalWakePending();
// Empties the pipe: waits sleep again (the ending's own goodbye pause).
void SignalWakeClear();
