#include "platform/linux_fd_line.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux_line_speed.h"
#include "platform/signal_wake.h"

namespace {

int64_t MonoMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool IsLocalSocket(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 && addr.ss_family == AF_UNIX;
}

// The kernel would otherwise take some hundred kilobytes for a caller who reads slowly: minutes
// of a 2400 bit/s line that the door could neither see nor take back. A small send buffer keeps
// the backlog in the door's own queue, where its length is known (the kernel doubles the figure).
constexpr int kSocketSendBuffer = 4096;

}  // namespace

bool IsSocket(int fd) {
  int type = 0;
  socklen_t len = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
}

LinuxLine::LinuxLine(LinuxLineKind kind, FileHandle in, FileHandle out) : kind_(kind), in_(std::move(in)), out_(std::move(out)) {
  in_socket_ = IsSocket(InFd());
  out_socket_ = IsSocket(OutFd());
  out_local_ = out_socket_ && IsLocalSocket(OutFd());
  if (out_socket_) {
    socklen_t len = sizeof send_buffer_;
    if (getsockopt(OutFd(), SOL_SOCKET, SO_SNDBUF, &send_buffer_, &len) != 0) send_buffer_ = -1;
    const int small = kSocketSendBuffer;
    setsockopt(OutFd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  }
}

LinuxLine::~LinuxLine() {
  // A socket handed over by the board goes back with the send buffer it had (halved: the
  // kernel doubles what it is given).
  if (out_socket_ && send_buffer_ > 0) {
    const int size = send_buffer_ / 2;
    setsockopt(OutFd(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  }
  for (const Adopted& a : adopted_) {
    if (a.tty) {
      termios t = *a.tty;
      if (owns_tty_) t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);  // DTR stays up for the board
      tcsetattr(a.fd, TCSANOW, &t);
    }
    if (a.status_flags >= 0) fcntl(a.fd, F_SETFL, a.status_flags);
  }
  if (kind_ == LinuxLineKind::kModem && owns_tty_) {
    int rts = TIOCM_RTS;
    ioctl(InFd(), TIOCMBIC, &rts);
  }
  // Standard input and output go back to what they were before the line took them.
  for (const auto& [saved, target] : restore_std_) {
    dup2(saved, target);
    close(saved);
  }
}

size_t LinuxLine::ReadAvailable(uint8_t* buf, size_t max) {
  if (lost_ || max == 0) return 0;
  for (;;) {
    const ssize_t n = read(InFd(), buf, max);
    if (n > 0) return static_cast<size_t>(n);
    if (n == 0) {
      lost_ = true;  // end of file: the far end hung up
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) lost_ = true;  // EIO, ECONNRESET, ...
    return 0;
  }
}

size_t LinuxLine::Write(const uint8_t* data, size_t n, int timeout_ms) {
  if (lost_) return 0;
  const int64_t deadline = MonoMs() + (timeout_ms > 0 ? timeout_ms : 0);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = out_socket_ ? send(OutFd(), data + done, n - done, MSG_NOSIGNAL)
                                  : write(OutFd(), data + done, n - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      lost_ = true;  // EPIPE, ECONNRESET, EIO: the caller is gone
      break;
    }
    const int64_t left = deadline - MonoMs();
    if (left <= 0) break;
    // A line that takes nothing must not hold off an ending signal.
    if (SignalWakePending()) break;
    pollfd fds[2] = {{OutFd(), POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int r = poll(fds, SignalWakeFd() >= 0 ? 2 : 1, static_cast<int>(left));
    const pollfd& p = fds[0];
    if (r < 0 && errno != EINTR) break;
    if (SignalWakePending()) break;
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
      lost_ = true;
      break;
    }
  }
  return done;
}

bool LinuxLine::Carrier() {
  if (lost_) return false;
  if (kind_ == LinuxLineKind::kModem) {
    int bits = 0;
    if (ioctl(InFd(), TIOCMGET, &bits) != 0) {
      lost_ = true;
      return false;
    }
    if (!(bits & TIOCM_CAR)) return false;  // DCD can come back; not a hang-up of our own
  }
  pollfd p[2] = {{InFd(), POLLIN | POLLRDHUP, 0}, {OutFd(), 0, 0}};
  const nfds_t count = OutFd() == InFd() ? 1 : 2;
  if (poll(p, count, 0) > 0) {
    const short gone = POLLHUP | POLLERR | POLLNVAL;
    if ((p[0].revents & (gone | POLLRDHUP)) || (count == 2 && (p[1].revents & gone))) lost_ = true;
  }
  return !lost_;
}

void LinuxLine::SetParams(int32_t rate, int data_bits, int parity, int stop_bits) {
  if (kind_ == LinuxLineKind::kStream) return;
  const int fd = InFd();
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  if (data_bits >= 5 && data_bits <= 8 && parity >= 0 && parity <= 2 && (stop_bits == 1 || stop_bits == 2)) {
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= kSizes[data_bits - 5];
    if (stop_bits == 2) t.c_cflag |= CSTOPB;
    if (parity == 1) t.c_cflag |= PARENB;
    if (parity == 2) t.c_cflag |= PARENB | PARODD;
  }
  static const struct {
    int32_t rate;
    speed_t speed;
  } kSpeeds[] = {{460800, B460800}, {230400, B230400}, {115200, B115200}, {57600, B57600}, {38400, B38400},
                 {19200, B19200},   {9600, B9600},     {4800, B4800},     {2400, B2400},   {1200, B1200},
                 {600, B600},       {300, B300},       {150, B150},       {110, B110}};
  bool exact = false;
  if (rate > 0) {
    for (const auto& s : kSpeeds)
      if (rate == s.rate) {
        cfsetispeed(&t, s.speed);
        cfsetospeed(&t, s.speed);
        exact = true;
      }
  }
  tcsetattr(fd, TCSANOW, &t);
  // A rate between the standard ones (14400, 28800): exactly if the driver can, else the
  // nearest standard one below it.
  if (rate > 0 && !exact && !LinuxLineSetSpeed(fd, rate)) {
    for (const auto& s : kSpeeds)
      if (rate >= s.rate) {
        cfsetispeed(&t, s.speed);
        cfsetospeed(&t, s.speed);
        tcsetattr(fd, TCSANOW, &t);
        break;
      }
  }
}

int64_t LinuxLine::OutputQueued(bool* exact) {
  *exact = false;
  if (lost_) return -1;
  int n = 0;
  if (out_socket_) {
    // TCP counts the bytes the far end has not acknowledged; a local socket the buffers its
    // reader has not taken, each at least as large as its bytes.
    if (ioctl(OutFd(), SIOCOUTQ, &n) != 0) return -1;
    *exact = !out_local_;
    return n;
  }
  // A UART's driver knows what it still holds; a pty's says nothing of its other side.
  if (kind_ == LinuxLineKind::kModem) {
    if (ioctl(OutFd(), TIOCOUTQ, &n) != 0) return -1;
    *exact = true;
    return n;
  }
  return -1;
}

LinuxLineKind LinuxLineKindOf(const Line& line) {
  const auto* l = dynamic_cast<const LinuxLine*>(&line);
  return l ? l->Kind() : LinuxLineKind::kStream;
}
