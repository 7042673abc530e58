// What the file layer cannot be made to meet on purpose, put in its way through its system calls
// (platform/file_calls.h): another node that removes a file just after this process looked at
// it, and a disk that fills. One at a time; the real calls are back when it goes.
#pragma once

#include <cstdint>
#include <string>

class FileFaults {
 public:
  FileFaults();
  ~FileFaults();
  FileFaults(const FileFaults&) = delete;
  FileFaults& operator=(const FileFaults&) = delete;

  // `path` is removed just after this process's `look`-th look at it from now (1: the next).
  void RemoveAfterLook(const std::string& path, int look = 1);
  // How often this process has looked at that path since.
  int Looks() const;
  // Writes take `bytes` more, then fail with `err` (negative: the disk has room).
  void DiskRoom(int64_t bytes, int err);
};
