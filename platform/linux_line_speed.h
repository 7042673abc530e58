// Sets an arbitrary bit rate on a tty (termios2); false when the driver refuses it.
// Lives apart because the kernel's termios headers clash with the C library's.
#pragma once

bool LinuxLineSetSpeed(int fd, int rate);
