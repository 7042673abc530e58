#include "platform/log_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>

#include "platform/signal_wake.h"

namespace {

// How long an append waits for another node to finish its own (a write and perhaps a take-back,
// microseconds) before it writes without the lock.
constexpr int kMaxLockWaitUs = 100000;

// The log's lock, held across one append and the take-back of a piece of it, so no other node's
// line can land between the two. Open-file-description locks, as the data files take.
class AppendLock {
 public:
  explicit AppendLock(int fd) {
    if (fd < 0) return;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;  // the whole file, however far it grows
    int step_us = 50;
    for (int waited_us = 0;;) {
      if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) {
        fd_ = fd;
        return;
      }
      if (errno == EINTR) continue;
      // A file system without locks, a holder that does not let go (stopped), or a signal that
      // ends the door: the line goes without the lock.
      if ((errno != EAGAIN && errno != EACCES) || waited_us >= kMaxLockWaitUs || SignalWakePending()) return;
      pollfd wake{SignalWakeFd(), POLLIN, 0};
      const timespec step{0, static_cast<long>(step_us) * 1000};
      ::ppoll(&wake, wake.fd >= 0 ? 1 : 0, &step, nullptr);
      waited_us += step_us;
      step_us = std::min(step_us * 2, 5000);
    }
  }
  ~AppendLock() {
    if (fd_ < 0) return;
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    ::fcntl(fd_, F_OFD_SETLK, &fl);
  }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// One write() of the bytes. A FIFO whose reader has gone gives EPIPE, and SIGPIPE is kept from the
// process: a log is never a reason for the door to end.
ssize_t WriteOnce(int fd, std::string_view bytes, bool regular) {
  sigset_t pipe_signal, old, pending;
  bool was_pending = false;
  if (!regular) {
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    was_pending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }
  ssize_t n;
  do {
    n = ::write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (!regular) {
    const int err = errno;
    if (n < 0 && err == EPIPE && !was_pending) {
      const timespec now{0, 0};
      sigtimedwait(&pipe_signal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
  }
  return n;
}

// Takes the last `n` bytes written back, when they are still the end of the file.
bool TakeBack(int fd, ssize_t n) {
  const off_t end = ::lseek(fd, 0, SEEK_CUR);  // with O_APPEND: just after what this write put there
  struct stat st {};
  if (end < n || ::fstat(fd, &st) != 0 || st.st_size != end) return false;
  int rc;
  do {
    rc = ::ftruncate(fd, end - n);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

}  // namespace

AppendFile::~AppendFile() { Close(); }

int AppendFile::Open(const std::string& path) {
  Close();
  // O_NONBLOCK: a FIFO with no reader fails at once (ENXIO) instead of waiting for one, and a
  // FIFO's writes fail instead of waiting for room. Regular files do not notice it.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat st {};
  regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  fd_ = fd;
  cut_ = false;
  return 0;
}

void AppendFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int AppendFile::Append(std::string_view line) {
  if (fd_ < 0) return EBADF;
  std::string after_cut;
  if (cut_) {
    after_cut = "\n";
    after_cut += line;
    line = after_cut;
  }
  // O_APPEND puts each write at the end as one piece, so a line never mixes with another node's.
  // A write the disk (or the file size limit) cuts short is not finished later, since the rest
  // would land after another node's line: it is taken back, under the lock every node's append
  // holds, so nothing another node wrote can be lost with it. Where it cannot be taken back
  // (no lock to be had), it stays, and the next line starts on its own line.
  const AppendLock lock(regular_ ? fd_ : -1);
  const ssize_t n = WriteOnce(fd_, line, regular_);
  if (n < 0) return errno == EWOULDBLOCK ? EAGAIN : errno;
  if (static_cast<size_t>(n) == line.size()) {
    cut_ = false;
    return 0;
  }
  if (n > 0 && !(regular_ && lock.Held() && TakeBack(fd_, n))) cut_ = true;
  // A FIFO takes a line of up to PIPE_BUF bytes whole or not at all; a longer one cut short is a
  // reader that cannot keep up.
  return regular_ ? ENOSPC : EAGAIN;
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
