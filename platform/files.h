// Data files: names found case-insensitively in a directory, whole-file access at fixed offsets, and
// fcntl advisory locks so several nodes can share one directory. Every call returns 0 or an errno
// value; ErrorText turns it into the system's words. Descriptors are opened close-on-exec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Finds `name` in `dir` ignoring case (VELLORA.DAT serves for "Vellora.Dat"). When no such file
// exists the result is dir/name in the spelling given, the name a new file is created with.
// *exists (optional) tells which. An exact match wins over other spellings.
std::string FindDataFile(const std::string& dir, const std::string& name, bool* exists = nullptr);

// An open descriptor, closed when the handle goes: the one owner of descriptors in the program
// (data files, lines, the sysop's terminal).
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int Fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes now and returns 0 or the errno of close.
  int Close();
  // Gives the descriptor up without closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

enum class OpenMode {
  kRead,       // the file must exist
  kReadWrite,  // the file must exist
  kCreate,     // read and write; created empty when missing, never truncated
};

int OpenFile(const std::string& path, OpenMode mode, FileHandle* out);

// Reads up to n bytes at offset; *got is what was read (less than n only at the end of the file).
int ReadAt(const FileHandle& file, int64_t offset, void* buf, size_t n, size_t* got);
// Writes all n bytes at offset (short writes are continued; a write that cannot go on is an error).
int WriteAt(const FileHandle& file, int64_t offset, const void* buf, size_t n);
int FileSize(const FileHandle& file, int64_t* size);
int TruncateFile(const FileHandle& file, int64_t size);
int SyncFile(const FileHandle& file);

// Creates the file at `path` already holding the n bytes, so no other process ever sees it empty or
// half written: the bytes go into a temporary file beside it, which is then linked under the name.
// Returns 0 when this call made the file, EEXIST when the name was already taken (another node made
// it first; it is left as it is), or the errno of what failed.
int CreateFileWithContent(const std::string& path, const void* buf, size_t n);

// Creates a new, empty file beside `path` under a name no other process uses (the process id and a
// count, created exclusively), for writing a replacement aside. A name left by a killed process is
// passed over. *temp gets the name.
int CreateTempBeside(const std::string& path, FileHandle* out, std::string* temp);

// Replaces the file at `path` (or makes it) with the n bytes at once: they are written whole into a
// temporary file beside it (keeping the old file's permission bits), which is then renamed over it.
// Another process sees the old file or the new one, never an empty or a half-written one, even
// when the old file is removed meanwhile. Returns 0 or the errno of what failed (nothing changed).
int ReplaceFileWithContent(const std::string& path, const void* buf, size_t n);

int RemoveFile(const std::string& path);                       // ENOENT when missing
int RenameFile(const std::string& from, const std::string& to);  // replaces `to` at once
int SyncDirectory(const std::string& dir);
// Gives `to` the permission bits of the file at `from` (a replacement keeps the sysop's settings).
int CopyFileMode(const std::string& from, const FileHandle& to);

std::string ErrorText(int err);

enum class LockKind { kShared, kExclusive };

// An fcntl advisory lock on the whole file, held on the descriptor's open file description (so
// closing some other descriptor of the same file does not drop it). Waits while another holder has a
// conflicting lock, and gives up with EINTR when an ending signal comes (signal_wake.h). Released
// when the lock goes; declare it after the FileHandle it locks.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept : fd_(other.fd_), start_(other.start_), len_(other.len_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  void Release();

 private:
  friend int LockFile(const FileHandle& file, LockKind kind, FileLock* out);
  friend int LockFileRange(const FileHandle& file, LockKind kind, int64_t start, int64_t len, bool wait,
                           FileLock* out);
  int fd_ = -1;
  int64_t start_ = 0;
  int64_t len_ = 0;  // 0: to the end of the file, however far it grows
};

int LockFile(const FileHandle& file, LockKind kind, FileLock* out);
// The same for the bytes [start, start + len) alone (len 0: to the end). Without `wait`, a range
// another holder has locked gives EAGAIN at once.
int LockFileRange(const FileHandle& file, LockKind kind, int64_t start, int64_t len, bool wait, FileLock* out);
// Whether some other open file description holds a lock on any byte of [start, start + len) that
// an exclusive lock would conflict with; nothing is locked by asking. 0 or an errno value.
int RangeIsLocked(const FileHandle& file, int64_t start, int64_t len, bool* locked);

// True when descriptor fd is a terminal (a console tool clears the screen only there).
bool IsTerminal(int fd);

// What a holder of a lock writes beside it so others can tell who it is: this machine's host name,
// this process's id, and the time now in seconds since 1970.
std::string ThisMachineName();
int ThisProcessId();
int64_t UnixTimeNow();
