// The Linux lines themselves: a pty as the caller's tty, an inherited socket, a TCP connection to a
// loopback listener, standard input and output. Raw bytes both ways, close-on-exec, carrier.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/linux_line.h"
#include "tests/support/loopback.h"

namespace {

// Opens lines through OpenLinuxLine, mostly on descriptors the tests make themselves, and drives
// both ends: bytes written at the far end must come out of the Line, and the other way round.
// OwnedFd closes far ends when a test returns early, and its Close is called by hand where the
// hang-up is the event under test. ReadLine and ReadFd gather bytes until a wanted count or a
// timeout, so a lost byte gives a short string and not a hang. The two stdio tests swap
// descriptors 0 and 1 of the whole process, so they keep results in locals and check them after
// putting the originals back.
struct OwnedFd {
  int fd = -1;
  OwnedFd() = default;
  explicit OwnedFd(int f) : fd(f) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    // Forgetting the number makes a second Close, or the destructor after a Close by hand, do
    // nothing; by then the kernel may have given the same number to another file.
    fd = -1;
  }
  int Release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

// Reads what the line has for up to a second of real time (loopback is immediate in practice).
std::string ReadLine(Line& line, size_t want) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (got.size() < want && std::chrono::steady_clock::now() < end) {
    uint8_t buf[256];
    const size_t n = line.ReadAvailable(buf, sizeof buf);
    // Zero bytes can mean "nothing yet" or "line gone". A negative PollFd tells the two apart and
    // ends the loop early; otherwise the wait is cut into 50 ms slices so that the one-second
    // limit is looked at again.
    if (n == 0) {
      pollfd p{line.PollFd(), POLLIN, 0};
      if (p.fd < 0) break;
      poll(&p, 1, 50);
      continue;
    }
    // Not cut down to `want`: surplus bytes that come in the same read make the caller's
    // comparison fail.
    got.append(reinterpret_cast<char*>(buf), n);
  }
  return got;
}

// Waits up to a second for each piece, not for the whole. Timeout, end of file and error all end
// the loop and return what has come so far.
std::string ReadFd(int fd, size_t want) {
  std::string got;
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) break;
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// An ASSERT returns only from the function it stands in, which must be void, so after a failure
// here the calling test still runs on.
void WriteAll(Line& line, const std::string& s) {
  ASSERT_EQ(line.Write(reinterpret_cast<const uint8_t*>(s.data()), s.size(), 1000), s.size());
}

bool CloseOnExec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
// The non-blocking flag belongs to the open file and not to the number, so it shows through every
// dup of it. The stdio test relies on that when it looks at descriptor 1.
bool NonBlocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

// Every byte value, XON, XOFF, ^C, ^Z, CR and LF included: nothing may be eaten or translated.
std::string AllBytes() {
  // The first byte is NUL, so this must be handled by size and never as a C string.
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

TEST(LinuxLine, PtyIsARawTtyWithoutEchoOrTranslation) {
  // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process. The slave
  // side can be opened only after grantpt and unlockpt.
  OwnedFd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(master.fd, 0);
  ASSERT_EQ(grantpt(master.fd), 0);
  ASSERT_EQ(unlockpt(master.fd), 0);
  LineSpec spec;
  spec.kind = LineKind::kDevice;
  spec.device = ptsname(master.fd);
  std::string error;
  auto line = OpenLinuxLine(spec, 0, &error);
  ASSERT_NE(line, nullptr) << error;
  EXPECT_EQ(LinuxLineKindOf(*line), LinuxLineKind::kPty);
  const int fd = line->PollFd();
  EXPECT_TRUE(CloseOnExec(fd));
  EXPECT_TRUE(NonBlocking(fd));
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u) << "XON/XOFF are the driver's, CR stays CR";
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(t.c_cflag & HUPCL, 0u) << "closing must not hang up";

  const std::string all = AllBytes();
  // Bytes written to the master are input on the line's side. With echo on, they would also come
  // back to the master and stand in front of what the ReadFd below expects.
  ASSERT_EQ(write(master.fd, all.data(), all.size()), static_cast<ssize_t>(all.size()));
  EXPECT_EQ(ReadLine(*line, all.size()), all);
  WriteAll(*line, all);
  EXPECT_EQ(ReadFd(master.fd, all.size()), all) << "no echo, no output processing";

  line->SetParams(2400, 7, 1, 2);
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  // A pty always keeps 8 data bits without parity; the stop bits and the rate are taken.
  EXPECT_EQ(t.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_TRUE(LinuxLineSetSpeed(fd, 14400)) << "a rate between the standard ones is set exactly";

  EXPECT_TRUE(line->Carrier());
  master.Close();  // the caller hangs up
  EXPECT_FALSE(line->Carrier());
  EXPECT_EQ(line->PollFd(), -1) << "a dead line is not polled, so waits do not spin";
  uint8_t b;
  EXPECT_EQ(line->ReadAvailable(&b, 1), 0u);
  EXPECT_EQ(line->Write(&b, 1, 100), 0u);
}

TEST(LinuxLine, InheritedSocketIsCloseOnExecAndDropsCarrierOnHangUp) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  OwnedFd board(sv[0]);
  // A plain int and no OwnedFd, because the line takes the descriptor over; a second owner would
  // close the number again.
  const int door_fd = sv[1];
  // The pair is made without SOCK_CLOEXEC, and this proves the flag is clear, so finding it set
  // later shows that opening the line set it.
  ASSERT_FALSE(CloseOnExec(door_fd));
  LineSpec spec;
  std::string error;
  ASSERT_TRUE(ParseLineSpec("fd:" + std::to_string(door_fd), &spec, &error)) << error;
  auto line = OpenLinuxLine(spec, 1, &error);
  ASSERT_NE(line, nullptr) << error;
  EXPECT_EQ(LinuxLineKindOf(*line), LinuxLineKind::kStream);
  EXPECT_TRUE(CloseOnExec(door_fd)) << "a shell must never inherit the caller";
  const std::string all = AllBytes();
  ASSERT_EQ(write(board.fd, all.data(), all.size()), static_cast<ssize_t>(all.size()));
  EXPECT_EQ(ReadLine(*line, all.size()), all);
  WriteAll(*line, "\x1b[2JWelcome\r\n");
  // 13 bytes: 4 for the escape sequence, 7 for the word, 2 for CR and LF.
  EXPECT_EQ(ReadFd(board.fd, 13), "\x1b[2JWelcome\r\n");
  EXPECT_TRUE(line->Carrier());
  board.Close();
  EXPECT_FALSE(line->Carrier());
  // The default action of SIGPIPE ends the process, so getting as far as the result of this write
  // is half of the check.
  const uint8_t x = 'x';
  EXPECT_EQ(line->Write(&x, 1, 100), 0u) << "writing to a vanished caller raises no SIGPIPE and fails";
  line.reset();
  EXPECT_EQ(fcntl(door_fd, F_GETFD), -1) << "the line owns the descriptor it was handed";
}

TEST(LinuxLine, BadInheritedDescriptorsAreRefusedWithAReason) {
  std::string error;
  LineSpec spec;
  spec.kind = LineKind::kFd;
  spec.fd = 987;  // not open
  EXPECT_EQ(OpenLinuxLine(spec, 1, &error), nullptr);
  EXPECT_NE(error.find("987"), std::string::npos);
  // An open, valid descriptor that was never connected: the refusal has to come from looking at
  // the connection and not from a failed lookup of the number.
  OwnedFd unconnected(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  spec.fd = unconnected.fd;
  // Emptied so that the first refusal's text cannot satisfy the second search.
  error.clear();
  EXPECT_EQ(OpenLinuxLine(spec, 1, &error), nullptr);
  EXPECT_NE(error.find("not a connected socket"), std::string::npos) << error;
}

TEST(LinuxLine, TcpConnectsToALoopbackListener) {
  int port = 0;
  OwnedFd listener(ListenOnLoopback(&port));
  ASSERT_GE(listener.fd, 0);

  LineSpec spec;
  std::string error;
  ASSERT_TRUE(ParseLineSpec("tcp:127.0.0.1:" + std::to_string(port), &spec, &error)) << error;
  // One thread can do both ends because the kernel completes the connection from the listener's
  // backlog before accept is called.
  auto line = OpenLinuxLine(spec, 0, &error);
  ASSERT_NE(line, nullptr) << error;
  OwnedFd board(accept(listener.fd, nullptr, nullptr));
  ASSERT_GE(board.fd, 0);
  const int fd = line->PollFd();
  EXPECT_TRUE(CloseOnExec(fd));
  // Starts at 0, so a failing getsockopt also fails the check.
  int nodelay = 0;
  socklen_t optlen = sizeof nodelay;
  getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &optlen);
  EXPECT_NE(nodelay, 0) << "a key echo must not wait for Nagle";
  WriteAll(*line, "hi");
  EXPECT_EQ(ReadFd(board.fd, 2), "hi");
  // The first byte is XOFF, which the line must hand on like any other. The hex escape ends at
  // `q`, as that is no hex digit, so the string is two bytes.
  ASSERT_EQ(write(board.fd, "\x13q", 2), 2);
  EXPECT_EQ(ReadLine(*line, 2), "\x13q");
  shutdown(board.fd, SHUT_RDWR);
  EXPECT_EQ(ReadLine(*line, 1), "");
  EXPECT_FALSE(line->Carrier());

  // Nobody listening any more: a clear reason.
  listener.Close();
  board.Close();
  line.reset();
  error.clear();
  // The same spec as before: only the closed listener makes the difference.
  EXPECT_EQ(OpenLinuxLine(spec, 0, &error), nullptr);
  EXPECT_NE(error.find("cannot connect to 127.0.0.1:" + std::to_string(port)), std::string::npos) << error;
}

TEST(LinuxLine, DevicesThatAreNoTerminalAreRefused) {
  // The first device opens but must fail the terminal check, the second must fail at the open
  // itself, and the last two have no device for their port number.
  struct Case {
    LineSpec spec;
    int port;
    std::string reason;
  } cases[] = {
      {{LineKind::kDevice, "/dev/null", -1, "", 0}, 0, "/dev/null is not a terminal device"},
      {{LineKind::kDevice, "/nonexistent/ttyS9", -1, "", 0}, 0, "cannot open /nonexistent/ttyS9"},
      {{LineKind::kDefault, "", -1, "", 0}, 0, "no serial port for COM0"},
      {{LineKind::kDefault, "", -1, "", 0}, 5, "no serial port for COM5"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(OpenLinuxLine(c.spec, c.port, &error), nullptr) << c.reason;
    // Only the start is compared, so more detail may follow the reason. An error that is too short
    // or empty still fails.
    EXPECT_EQ(error.substr(0, c.reason.size()), c.reason);
  }
}

TEST(LinuxLine, StdioTakesStandardInputAndOutputAndLeavesNullBehind) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  OwnedFd board(sv[0]);
  OwnedFd caller_end(sv[1]);
  // Text still in the stdio buffer would otherwise be written to the caller's socket once
  // descriptor 1 is swapped.
  fflush(stdout);
  OwnedFd saved_in(dup(0)), saved_out(dup(1));
  dup2(caller_end.fd, 0);
  dup2(caller_end.fd, 1);
  // Nothing may print to standard output until it is put back: results are checked afterwards.
  std::string error;
  LineSpec spec;
  spec.kind = LineKind::kStdio;
  auto line = OpenLinuxLine(spec, 1, &error);
  bool opened = line != nullptr;
  bool cloexec = false, std_is_null = false, flows = false;
  std::string got;
  if (opened) {
    cloexec = CloseOnExec(line->PollFd());
    struct stat s0{}, s1{}, sn{};
    stat("/dev/null", &sn);
    fstat(0, &s0);
    fstat(1, &s1);
    // Two character devices with the same device number are the same device, whatever path opened
    // them.
    std_is_null = s0.st_rdev == sn.st_rdev && s1.st_rdev == sn.st_rdev && S_ISCHR(s0.st_mode) && S_ISCHR(s1.st_mode);
    flows = line->Write(reinterpret_cast<const uint8_t*>("out"), 3, 1000) == 3;
    if (write(board.fd, "in", 2) == 2) got = ReadLine(*line, 2);
  }
  line.reset();
  struct stat after{}, expected{};
  fstat(1, &after);
  fstat(caller_end.fd, &expected);
  const bool restored = after.st_ino == expected.st_ino && !NonBlocking(1);
  // This comes before the first ASSERT: an early return would leave the rest of the test run
  // talking to the socket, failure messages included.
  dup2(saved_in.fd, 0);
  dup2(saved_out.fd, 1);
  ASSERT_TRUE(opened) << error;
  EXPECT_TRUE(cloexec);
  EXPECT_TRUE(std_is_null) << "nothing else in the process can reach the caller";
  EXPECT_TRUE(flows);
  EXPECT_EQ(got, "in");
  // The line is closed by now, but what it sent still waits in the socket's buffer.
  EXPECT_EQ(ReadFd(board.fd, 3), "out");
  EXPECT_TRUE(restored) << "standard output is given back as it was, blocking again";
}

TEST(LinuxLine, StdioOnTwoPipesLosesCarrierWhenTheBoardClosesEitherEnd) {
  for (const bool close_input : {true, false}) {
    int to_door[2], from_door[2];
    ASSERT_EQ(pipe2(to_door, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(from_door, O_CLOEXEC), 0);
    // Input and output are separate pipes here, so losing either one must count as a hang-up,
    // though the other still works.
    OwnedFd board_out(to_door[1]), door_in(to_door[0]), door_out(from_door[1]), board_in(from_door[0]);
    fflush(stdout);
    OwnedFd saved_in(dup(0)), saved_out(dup(1));
    dup2(door_in.fd, 0);
    dup2(door_out.fd, 1);
    door_in.Close();
    door_out.Close();
    std::string error;
    LineSpec spec;
    spec.kind = LineKind::kStdio;
    auto line = OpenLinuxLine(spec, 1, &error);
    const bool opened = line != nullptr;
    std::string got, echoed;
    // The start values are the failing answers, so a step that is skipped cannot look like a pass.
    bool wrote = false, carrier_before = false, carrier_after = true;
    if (opened) {
      wrote = line->Write(reinterpret_cast<const uint8_t*>("hey"), 3, 1000) == 3;
      echoed = ReadFd(board_in.fd, 3);
      if (write(board_out.fd, "yo", 2) == 2) got = ReadLine(*line, 2);
      carrier_before = line->Carrier();
      // Both directions have been emptied by now, so the close is the only thing left for the line
      // to notice.
      if (close_input) board_out.Close();
      else board_in.Close();
      carrier_after = line->Carrier();
    }
    line.reset();
    dup2(saved_in.fd, 0);
    dup2(saved_out.fd, 1);
    ASSERT_TRUE(opened) << error;
    EXPECT_TRUE(wrote);
    EXPECT_EQ(got, "yo");
    EXPECT_EQ(echoed, "hey");
    EXPECT_TRUE(carrier_before);
    EXPECT_FALSE(carrier_after) << (close_input ? "input closed" : "output closed");
  }
}

TEST(LinuxLine, AStalledWriteGivesUpAfterItsTimeout) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  OwnedFd board(sv[0]);  // never reads
  LineSpec spec;
  spec.kind = LineKind::kFd;
  spec.fd = sv[1];
  std::string error;
  auto line = OpenLinuxLine(spec, 1, &error);
  ASSERT_NE(line, nullptr) << error;
  // 8 << 20 is 8,388,608 bytes. The test counts on that being more than the pair can buffer with
  // nobody reading.
  const std::string big(8 << 20, 'x');
  const auto t0 = std::chrono::steady_clock::now();
  const size_t n = line->Write(reinterpret_cast<const uint8_t*>(big.data()), big.size(), 50);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(n, big.size());
  // 40 and not 50, which leaves room for coarse timers and rounding down to whole milliseconds.
  EXPECT_GE(ms, 40);
  EXPECT_LT(ms, 5000) << "bounded by its timeout (with room for a loaded machine), not blocked";
  EXPECT_TRUE(line->Carrier()) << "a full line is not a lost one";
}

}  // namespace
