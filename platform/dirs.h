// Directory look-ups and the working directory, without std::filesystem: that library brings the
// whole locale and stream machinery into a statically linked door, several hundred kilobytes of
// pages for a handful of calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The names of the entries of `dir` that are `name` ignoring the case of ASCII letters (a board
// writes DOOR.SYS, door.sys or Door.Sys as it pleases), in name order. 0 or an errno value; a
// listing cut short by an error still gives what it found.
int FindSpellings(const std::string& dir, const std::string& name, std::vector<std::string>* out);

// `dir` joined with `name` as a path: "dir/name", without doubling a final "/"; just `name` when
// dir is empty or ".".
std::string JoinPath(const std::string& dir, const std::string& name);

// The last-written time (nanoseconds since the epoch) of whatever `path` names, links followed;
// false when it cannot be examined.
bool FileModified(const std::string& path, int64_t* mtime_ns);

// True when `path` names a regular file (links followed).
bool IsRegularFile(const std::string& path);

int CurrentDirectory(std::string* out);
int ChangeDirectory(const std::string& dir);
// A new directory (0755 less the umask); EEXIST when the name is taken.
int MakeDirectory(const std::string& path);
