#include "tests/support/file_faults.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/file_calls.h"

namespace {

struct Faults {
  std::string removed;
  int remove_at = 0;
  int looks = 0;
  int64_t room = -1;
  int room_err = 0;
};
Faults gFaults;

int Look(const char* path, struct stat* st) {
  const int rc = RealFileCalls().stat_path(path, st);
  if (!gFaults.removed.empty() && gFaults.removed == path && ++gFaults.looks == gFaults.remove_at)
    ::unlink(path);
  return rc;
}

ssize_t Write(int fd, const void* buf, size_t n, off_t offset) {
  if (gFaults.room >= 0) {
    if (gFaults.room == 0) {
      errno = gFaults.room_err;
      return -1;
    }
    n = std::min<size_t>(n, static_cast<size_t>(gFaults.room));
  }
  const ssize_t w = RealFileCalls().write_at(fd, buf, n, offset);
  if (w > 0 && gFaults.room >= 0) gFaults.room -= w;
  return w;
}

}  // namespace

FileFaults::FileFaults() {
  gFaults = Faults{};
  SetFileCalls(FileCalls{Look, Write});
}

FileFaults::~FileFaults() {
  SetFileCalls(RealFileCalls());
  gFaults = Faults{};
}

void FileFaults::RemoveAfterLook(const std::string& path, int look) {
  gFaults.removed = path;
  gFaults.remove_at = look;
  gFaults.looks = 0;
}

int FileFaults::Looks() const { return gFaults.looks; }

void FileFaults::DiskRoom(int64_t bytes, int err) {
  gFaults.room = bytes;
  gFaults.room_err = err;
}
