#include "platform/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

AppendFile::~AppendFile() { Close(); }

int AppendFile::Open(const std::string& path) {
  Close();
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  fd_ = fd;
  return 0;
}

void AppendFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int AppendFile::Append(std::string_view line) {
  if (fd_ < 0) return EBADF;
  // O_APPEND puts each write at the end as one piece; a line is a few hundred bytes, so the kernel
  // takes it whole. A short write (a full disk) is not retried: the rest would land after another
  // node's line.
  ssize_t n;
  do {
    n = ::write(fd_, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  return static_cast<size_t>(n) == line.size() ? 0 : ENOSPC;
}

WallClock LocalWallClock() {
  const time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  WallClock c;
  c.year = local.tm_year + 1900;
  c.month = local.tm_mon + 1;
  c.day = local.tm_mday;
  c.hour = local.tm_hour;
  c.minute = local.tm_min;
  c.second = std::min(local.tm_sec, 59);  // a leap second reads as :59
  return c;
}
