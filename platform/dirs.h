// Directory listings and the working directory, without std::filesystem: that library brings the
// whole locale and stream machinery into a statically linked door, several hundred kilobytes of
// pages for a handful of calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DirEntry {
  std::string name;        // without the directory
  bool stat_ok = false;    // the entry (links followed) could be examined
  bool regular = false;    // a regular file, links followed
  int64_t mtime_ns = 0;    // last written, nanoseconds since the epoch
};

// Every entry of `dir` but "." and "..", in the order the system gives. 0 or an errno value.
int ListDirectory(const std::string& dir, std::vector<DirEntry>* out);

// `dir` joined with `name` as a path: "dir/name", without doubling a final "/".
std::string JoinDirName(const std::string& dir, const std::string& name);

// True when `path` names a regular file (links followed).
bool IsRegularFile(const std::string& path);

int CurrentDirectory(std::string* out);
int ChangeDirectory(const std::string& dir);
