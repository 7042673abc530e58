#include "platform/files.h"

#include "platform/dirs.h"
#include "platform/file_calls.h"
#include "platform/signal_wake.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>
#include <ctime>

namespace {

int RealStat(const char* path, struct stat* st) { return ::stat(path, st); }
ssize_t RealWriteAt(int fd, const void* buf, size_t n, off_t offset) { return ::pwrite(fd, buf, n, offset); }

FileCalls gCalls{RealStat, RealWriteAt};

bool IsRegularOrMissing(const std::string& path, bool* exists) {
  struct stat st {};
  if (gCalls.stat_path(path.c_str(), &st) != 0) {
    *exists = false;
    return true;
  }
  *exists = true;
  return S_ISREG(st.st_mode);
}

}  // namespace

namespace {

std::string LookUpDataFile(const std::string& dir, const std::string& name, bool* exists) {
  bool found = false;
  const std::string exact = JoinPath(dir, name);
  IsRegularOrMissing(exact, &found);
  if (found) {
    if (exists) *exists = true;
    return exact;
  }
  std::vector<std::string> names;
  FindSpellings(dir, name, &names);
  for (const std::string& spelling : names) {
    const std::string path = JoinPath(dir, spelling);
    bool there = false;
    if (IsRegularOrMissing(path, &there) && there) {
      if (exists) *exists = true;
      return path;
    }
  }
  if (exists) *exists = false;
  return exact;
}

}  // namespace

FileCalls RealFileCalls() { return FileCalls{RealStat, RealWriteAt}; }

void SetFileCalls(const FileCalls& calls) { gCalls = calls; }

std::string FindDataFile(const std::string& dir, const std::string& name, bool* exists) {
  return LookUpDataFile(dir, name, exists);
}

FileHandle::~FileHandle() { Close(); }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int FileHandle::Close() {
  if (fd_ < 0) return 0;
  const int rc = ::close(fd_);
  fd_ = -1;
  // Linux releases the descriptor even when close reports EINTR; it must not be closed twice.
  return rc == 0 || errno == EINTR ? 0 : errno;
}

int OpenFile(const std::string& path, OpenMode mode, FileHandle* out) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  *out = FileHandle(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) {
    out->Close();
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  return 0;
}

int ReadAt(const FileHandle& file, int64_t offset, void* buf, size_t n, size_t* got) {
  auto* p = static_cast<uint8_t*>(buf);
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(file.Fd(), p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      *got = done;
      return errno;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  *got = done;
  return 0;
}

int WriteAt(const FileHandle& file, int64_t offset, const void* buf, size_t n) {
  const auto* p = static_cast<const uint8_t*>(buf);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = gCalls.write_at(file.Fd(), p + done, n - done, static_cast<off_t>(offset + done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return EIO;
    done += static_cast<size_t>(w);
  }
  return 0;
}

int FileSize(const FileHandle& file, int64_t* size) {
  struct stat st {};
  if (::fstat(file.Fd(), &st) != 0) return errno;
  *size = static_cast<int64_t>(st.st_size);
  return 0;
}

int TruncateFile(const FileHandle& file, int64_t size) {
  int rc;
  do {
    rc = ::ftruncate(file.Fd(), static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

int SyncFile(const FileHandle& file) { return ::fsync(file.Fd()) == 0 ? 0 : errno; }

int CreateTempBeside(const std::string& path, FileHandle* out, std::string* temp) {
  static unsigned counter = 0;
  const auto slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name left by a process that died long ago (its number since reused) is passed over.
  for (int tries = 0; tries < 1000; ++tries) {
    *temp = dir + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
    int fd;
    do {
      fd = ::open(temp->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      *out = FileHandle(fd);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EAGAIN;
}

int CreateFileWithContent(const std::string& path, const void* buf, size_t n) {
  std::string temp;
  FileHandle file;
  if (const int err = CreateTempBeside(path, &file, &temp)) return err;
  int fd = -1;
  int err = WriteAt(file, 0, buf, n);
  if (err == 0) err = file.Close();
  if (err == 0 && ::link(temp.c_str(), path.c_str()) != 0) err = errno;
  ::unlink(temp.c_str());
  if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS) {
    // A file system without hard links: create the name itself; only the moment between its
    // creation and its write remains open to another node.
    do {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    FileHandle direct(fd);
    err = WriteAt(direct, 0, buf, n);
    if (err == 0) err = direct.Close();
    if (err != 0) ::unlink(path.c_str());  // a cut-short file would read as a damaged one
  }
  return err;
}

int ReplaceFileWithContent(const std::string& path, const void* buf, size_t n) {
  std::string temp;
  FileHandle file;
  if (const int err = CreateTempBeside(path, &file, &temp)) return err;
  CopyFileMode(path, file);  // best effort: a new file keeps the usual mode
  int err = WriteAt(file, 0, buf, n);
  if (err == 0) err = SyncFile(file);
  if (err == 0) err = file.Close();
  if (err == 0) err = RenameFile(temp, path);
  if (err != 0) {
    file.Close();
    ::unlink(temp.c_str());
  }
  return err;
}

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int RenameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  FileHandle handle(fd);
  return ::fsync(fd) == 0 ? 0 : errno;
}

int CopyFileMode(const std::string& from, const FileHandle& to) {
  struct stat st {};
  if (gCalls.stat_path(from.c_str(), &st) != 0) return errno;
  return ::fchmod(to.Fd(), st.st_mode & 07777) == 0 ? 0 : errno;
}

std::string ErrorText(int err) { return std::strerror(err); }

FileLock::~FileLock() { Release(); }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    start_ = other.start_;
    len_ = other.len_;
    other.fd_ = -1;
  }
  return *this;
}

void FileLock::Release() {
  if (fd_ < 0) return;
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start_;
  fl.l_len = len_;
  ::fcntl(fd_, F_OFD_SETLK, &fl);
  fd_ = -1;
}

int LockFile(const FileHandle& file, LockKind kind, FileLock* out) {
  return LockFileRange(file, kind, 0, 0, true, out);  // the whole file, however far it grows
}

int RangeIsLocked(const FileHandle& file, int64_t start, int64_t len, bool* locked) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  if (::fcntl(file.Fd(), F_OFD_GETLK, &fl) != 0) return errno;
  *locked = fl.l_type != F_UNLCK;
  return 0;
}

int LockFileRange(const FileHandle& file, LockKind kind, int64_t start, int64_t len, bool wait, FileLock* out) {
  out->Release();
  struct flock fl {};
  fl.l_type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  // Open-file-description locks: held by this descriptor alone, so the classic trap of a process lock
  // vanishing when any other descriptor of the file is closed cannot happen. The lock is tried, and
  // while another node holds it the wait sleeps on the ending signals' pipe, so SIGTERM ends a node
  // that waits for a lock at once. Holders keep it for microseconds, so short steps lose nothing.
  int step_us = 50;
  for (;;) {
    if (::fcntl(file.Fd(), F_OFD_SETLK, &fl) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) return errno;
    if (!wait) return EAGAIN;
    if (SignalWakePending()) return EINTR;
    pollfd wake{SignalWakeFd(), POLLIN, 0};
    const timespec step{0, static_cast<long>(step_us) * 1000};
    ::ppoll(&wake, wake.fd >= 0 ? 1 : 0, &step, nullptr);
    if (SignalWakePending()) return EINTR;
    step_us = std::min(step_us * 2, 1000);
  }
  out->fd_ = file.Fd();
  out->start_ = start;
  out->len_ = len;
  return 0;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::string ThisMachineName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

int ThisProcessId() { return static_cast<int>(::getpid()); }

int64_t UnixTimeNow() { return static_cast<int64_t>(::time(nullptr)); }
