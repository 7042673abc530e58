#include "platform/linux_line.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/signal_wake.h"

namespace {

int64_t MonoMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

bool IsSocket(int fd) {
  int type = 0;
  socklen_t len = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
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

bool SameFile(int a, int b) {
  struct stat sa{}, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

constexpr int kConnectTimeoutMs = 10000;

bool ModemLinesReadable(int fd) {
  int bits = 0;
  return ioctl(fd, TIOCMGET, &bits) == 0;
}

// Raw 8N1, no kernel flow control (the serial driver does XON/XOFF itself), no signals from the
// caller's bytes, and HUPCL off so closing the line never hangs up the call.
void MakeRaw(termios* t, bool modem) {
  cfmakeraw(t);
  t->c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t->c_cflag |= CREAD | CS8;
  t->c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  if (modem) {
    t->c_cflag &= ~static_cast<tcflag_t>(CLOCAL);  // DCD is watched
    t->c_cflag |= CRTSCTS;                          // send only while the modem's CTS is up
  } else {
    t->c_cflag |= CLOCAL;
  }
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
}

// One end of the line as we found it, put back when the line closes.
struct Adopted {
  int fd = -1;
  int status_flags = -1;           // O_NONBLOCK etc. are shared with whoever handed us the fd
  std::optional<termios> tty;  // a tty's settings before we made it raw
};

class LinuxLine : public Line {
 public:
  LinuxLine(LinuxLineKind kind, FileHandle in, FileHandle out) : kind_(kind), in_(std::move(in)), out_(std::move(out)) {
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

  ~LinuxLine() override {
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

  // Remembers how `fd` was before we changed it, to be put back at close.
  void Adopt(int fd, int status_flags, std::optional<termios> original) {
    adopted_.push_back(Adopted{fd, status_flags, original});
  }
  void SetOwnsTty() { owns_tty_ = true; }
  void RestoreStdOnClose(int saved, int target) { restore_std_.push_back({saved, target}); }

  LinuxLineKind Kind() const { return kind_; }

  size_t ReadAvailable(uint8_t* buf, size_t max) override {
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

  size_t Write(const uint8_t* data, size_t n, int timeout_ms) override {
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

  bool Carrier() override {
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

  void SetParams(int32_t rate, int data_bits, int parity, int stop_bits) override {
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

  int PollFd() const override { return lost_ ? -1 : InFd(); }
  int WriteFd() const override { return lost_ ? -1 : OutFd(); }

  int64_t OutputQueued(bool* exact) override {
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

 private:
  int InFd() const { return in_.Fd(); }
  int OutFd() const { return out_.Fd() >= 0 ? out_.Fd() : in_.Fd(); }

  LinuxLineKind kind_;
  FileHandle in_;
  FileHandle out_;  // -1 when input and output share one descriptor
  bool in_socket_ = false;
  bool out_socket_ = false;
  bool out_local_ = false;
  int send_buffer_ = -1;  // the socket's own, put back at close
  bool lost_ = false;
  bool owns_tty_ = false;
  std::vector<Adopted> adopted_;
  std::vector<std::pair<int, int>> restore_std_;
};

bool SetNonBlockingCloexec(int fd, std::string* error) {
  const int fl = fcntl(fd, F_GETFL);
  const int fdfl = fcntl(fd, F_GETFD);
  if (fl < 0 || fdfl < 0 || fcntl(fd, F_SETFL, fl | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, fdfl | FD_CLOEXEC) != 0) {
    *error = Reason("cannot set up descriptor " + std::to_string(fd));
    return false;
  }
  return true;
}

void NoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // fails harmlessly on non-TCP
}

// A tty handed to us as a stream (stdio on a pty, fd:N on a terminal) still needs raw mode, or the
// line discipline would echo, buffer lines and turn CR into LF. Returns the original settings.
std::optional<termios> RawIfTty(int fd) {
  if (!isatty(fd)) return std::nullopt;
  termios original{};
  if (tcgetattr(fd, &original) != 0) return std::nullopt;
  termios t = original;
  MakeRaw(&t, false);
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(HUPCL)) | (original.c_cflag & HUPCL);
  tcsetattr(fd, TCSANOW, &t);
  return original;
}

std::unique_ptr<Line> OpenTty(const std::string& path, std::string* error) {
  FileHandle fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.Fd() < 0) {
    *error = Reason("cannot open " + path);
    return nullptr;
  }
  if (!isatty(fd.Fd())) {
    *error = path + " is not a terminal device";
    return nullptr;
  }
  termios original{};
  if (tcgetattr(fd.Fd(), &original) != 0) {
    *error = Reason("cannot read the settings of " + path);
    return nullptr;
  }
  const bool modem = ModemLinesReadable(fd.Fd());
  termios t = original;
  MakeRaw(&t, modem);
  if (tcsetattr(fd.Fd(), TCSANOW, &t) != 0) {
    *error = Reason("cannot set up " + path);
    return nullptr;
  }
  tcflush(fd.Fd(), TCIFLUSH);  // what the line held before the door started is not the caller's key
  if (modem) {
    int bits = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd.Fd(), TIOCMBIS, &bits);
  }
  const int raw_fd = fd.Fd();
  auto line = std::make_unique<LinuxLine>(modem ? LinuxLineKind::kModem : LinuxLineKind::kPty, std::move(fd), FileHandle());
  line->Adopt(raw_fd, -1, original);
  line->SetOwnsTty();
  return line;
}

std::unique_ptr<Line> OpenStdio(std::string* error) {
  if (fcntl(0, F_GETFL) < 0 || fcntl(1, F_GETFL) < 0) {
    *error = "standard input or output is not open";
    return nullptr;
  }
  // The line works on private close-on-exec copies; descriptors 0 and 1 then point at /dev/null
  // so that nothing else in the process, nor any program it starts, reaches the caller.
  FileHandle in(fcntl(0, F_DUPFD_CLOEXEC, 3));
  FileHandle out(fcntl(1, F_DUPFD_CLOEXEC, 3));
  FileHandle saved_in(fcntl(0, F_DUPFD_CLOEXEC, 3));
  FileHandle saved_out(fcntl(1, F_DUPFD_CLOEXEC, 3));
  FileHandle null(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (in.Fd() < 0 || out.Fd() < 0 || saved_in.Fd() < 0 || saved_out.Fd() < 0 || null.Fd() < 0) {
    *error = Reason("cannot take over standard input and output");
    return nullptr;
  }
  const int in_fd = in.Fd();
  const int out_fd = out.Fd();
  const int in_status = fcntl(in_fd, F_GETFL);
  const int out_status = fcntl(out_fd, F_GETFL);
  const std::optional<termios> in_tty = RawIfTty(in_fd);
  // Both ends on one terminal: it is set up once, through the input side.
  const bool same_tty = in_tty && isatty(out_fd) && SameFile(in_fd, out_fd);
  const std::optional<termios> out_tty = same_tty ? std::nullopt : RawIfTty(out_fd);
  auto line = std::make_unique<LinuxLine>(LinuxLineKind::kStream, std::move(in), std::move(out));
  line->Adopt(in_fd, in_status, in_tty);
  line->Adopt(out_fd, out_status, out_tty);
  if (!SetNonBlockingCloexec(in_fd, error) || !SetNonBlockingCloexec(out_fd, error)) return nullptr;
  NoDelay(out_fd);
  dup2(null.Fd(), 0);
  dup2(null.Fd(), 1);
  line->RestoreStdOnClose(saved_in.Release(), 0);
  line->RestoreStdOnClose(saved_out.Release(), 1);
  return line;
}

std::unique_ptr<Line> OpenInheritedFd(int fd, std::string* error) {
  const int status = fcntl(fd, F_GETFL);
  if (fd < 0 || status < 0) {
    *error = "descriptor " + std::to_string(fd) + " is not open";
    return nullptr;
  }
  if (IsSocket(fd)) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
      *error = "descriptor " + std::to_string(fd) + " is not a connected socket";
      return nullptr;
    }
  }
  const std::optional<termios> tty = RawIfTty(fd);
  auto line = std::make_unique<LinuxLine>(LinuxLineKind::kStream, FileHandle(fd), FileHandle());
  line->Adopt(fd, status, tty);
  if (!SetNonBlockingCloexec(fd, error)) return nullptr;
  NoDelay(fd);
  return line;
}

std::unique_ptr<Line> OpenTcp(const std::string& host, int port, std::string* error) {
  const std::string where = host + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) {
    *error = "cannot find " + host + ": " + gai_strerror(rc);
    return nullptr;
  }
  std::string last = "no address";
  std::unique_ptr<Line> line;
  for (addrinfo* a = found; a && !line; a = a->ai_next) {
    FileHandle fd(socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
    if (fd.Fd() < 0) {
      last = std::strerror(errno);
      continue;
    }
    if (connect(fd.Fd(), a->ai_addr, a->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) {
        last = std::strerror(errno);
        continue;
      }
      pollfd p{fd.Fd(), POLLOUT, 0};
      int r;
      do r = poll(&p, 1, kConnectTimeoutMs);
      while (r < 0 && errno == EINTR);
      int soerr = 0;
      socklen_t len = sizeof soerr;
      if (r == 0) {
        last = "no answer";
        continue;
      }
      if (r < 0 || getsockopt(fd.Fd(), SOL_SOCKET, SO_ERROR, &soerr, &len) != 0 || soerr != 0) {
        last = std::strerror(soerr != 0 ? soerr : errno);
        continue;
      }
    }
    NoDelay(fd.Fd());
    line = std::make_unique<LinuxLine>(LinuxLineKind::kStream, std::move(fd), FileHandle());
  }
  freeaddrinfo(found);
  if (!line) *error = "cannot connect to " + where + ": " + last;
  return line;
}

}  // namespace

static std::unique_ptr<Line> OpenPlainLine(const LineSpec& spec, int com_port, std::string* error) {
  switch (spec.kind) {
    case LineKind::kDefault:
      if (com_port < 1 || com_port > 4) {
        *error = "no serial port for COM" + std::to_string(com_port);
        return nullptr;
      }
      return OpenTty("/dev/ttyS" + std::to_string(com_port - 1), error);
    case LineKind::kDevice:
      return OpenTty(spec.device, error);
    case LineKind::kStdio:
      return OpenStdio(error);
    case LineKind::kFd:
      return OpenInheritedFd(spec.fd, error);
    case LineKind::kTcp:
      return OpenTcp(spec.host, spec.port, error);
  }
  *error = "unknown line";
  return nullptr;
}

std::unique_ptr<Line> OpenLinuxLine(const LineSpec& spec, int com_port, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  std::unique_ptr<Line> line = OpenPlainLine(spec, com_port, error);
  if (!line || !spec.telnet) return line;
  // Telnet is spoken on sockets only: on a tty (a telnetd's pty) the telnet server has already
  // taken the protocol out.
  const int fd = line->PollFd();
  if (fd < 0 || !IsSocket(fd)) {
    *error = "telnet needs a socket line, and this line is not a socket";
    return nullptr;
  }
  return MakeTelnetLine(std::move(line), error);
}

LinuxLineKind LinuxLineKindOf(const Line& line) {
  const auto* l = dynamic_cast<const LinuxLine*>(&line);
  return l ? l->Kind() : LinuxLineKind::kStream;
}
