// Arbitrary bit rates (14400, 28800, ...) need the kernel's termios2, whose header cannot share a
// translation unit with the C library's <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "platform/linux_line_speed.h"

bool LinuxLineSetSpeed(int fd, int rate) {
  if (rate <= 0) return false;
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = static_cast<speed_t>(rate);
  t.c_ospeed = static_cast<speed_t>(rate);
  return ioctl(fd, TCSETS2, &t) == 0;
}
