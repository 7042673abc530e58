// The system calls through which the file layer looks at a path and writes: the real ones
// unless replaced. A test puts its own in to stand for what the door cannot make happen on
// purpose: another node that removes a file just after this one looked, or a disk that fills.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

struct FileCalls {
  int (*stat_path)(const char* path, struct stat* st);
  ssize_t (*write_at)(int fd, const void* buf, size_t n, off_t offset);
};

FileCalls RealFileCalls();
// The calls the file layer makes from now on.
void SetFileCalls(const FileCalls& calls);
