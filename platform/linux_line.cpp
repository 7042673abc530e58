// Opening the caller's line by its kind: a tty made raw, standard input and output taken over,
// an inherited socket, a TCP connection; telnet put around a socket line when asked.
#include "platform/linux_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/files.h"
#include "platform/linux_fd_line.h"

namespace {

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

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
