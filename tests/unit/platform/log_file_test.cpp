// The log file several nodes append to: it never makes the door wait, and every line in it is
// whole, whatever the file is and however full the disk.
#include "platform/log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

std::string ReadAll(int fd) {
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  return got;
}

// Every line ends where it should: nothing but copies of `line`.
bool WholeLines(const std::string& text, const std::string& line) {
  if (text.size() % line.size() != 0) return false;
  for (size_t at = 0; at < text.size(); at += line.size())
    if (text.compare(at, line.size(), line) != 0) return false;
  return true;
}

TEST(AppendFile, AFifoNobodyReadsIsNotWaitedFor) {
  TempDir dir;
  const std::string fifo = dir.path() + "/log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  AppendFile log;
  EXPECT_EQ(log.Open(fifo), ENXIO) << "no reader: the open fails at once";
  EXPECT_FALSE(log.IsOpen());

  // A reader that takes nothing: the pipe fills, and then a line fails at once, never half sent.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(log.Open(fifo), 0);
  const std::string line = "2026-12-21 09:05:03 node 3: " + std::string(70, 'x') + "\n";
  int err = 0;
  int lines = 0;
  for (; lines < 10000 && (err = log.Append(line)) == 0; ++lines) {
  }
  EXPECT_EQ(err, EAGAIN);
  EXPECT_GT(lines, 0);
  const std::string got = ReadAll(reader);
  EXPECT_EQ(got.size(), static_cast<size_t>(lines) * line.size());
  EXPECT_TRUE(WholeLines(got, line));

  // The reader gone: EPIPE, and the process lives on (SIGPIPE is not left to end it).
  ::close(reader);
  EXPECT_EQ(log.Append(line), EPIPE);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(AppendFile, AFullDiskTakesNothing) {
  AppendFile log;
  ASSERT_EQ(log.Open("/dev/full"), 0);
  EXPECT_EQ(log.Append("a line\n"), ENOSPC);
}

// Appends in a child whose file size limit leaves room for 10 bytes of the second line (as a disk
// that fills up in the middle of it), then lifts the limit and appends a third. The child's exit
// code says what the appends returned.
int AppendsCutShort(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    AppendFile log;
    if (log.Open(path) != 0) ::_exit(10);
    struct stat st {};
    ::stat(path.c_str(), &st);
    rlimit lim{};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    const rlim_t hard = lim.rlim_cur;
    lim.rlim_cur = static_cast<rlim_t>(st.st_size) + 10;
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(11);
    if (log.Append("the second line, longer than the room left\n") != ENOSPC) ::_exit(12);
    lim.rlim_cur = hard;
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(13);
    if (log.Append("third\n") != 0) ::_exit(14);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(AppendFile, ALineTheDiskCutsShortIsTakenBackOrEndedSoTheNextStartsOnItsOwn) {
  const struct {
    const char* name;
    bool held;  // another node holds the lock: the piece cannot be taken back safely
    std::string after;
  } cases[] = {
      {"taken back", false, "first\nthird\n"},
      {"lock not had", true, "first\nthe second\nthird\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("log", "first\n");
    const std::string path = dir.path() + "/log";
    // Another node in the middle of its own append: an open-file-description lock of its own.
    const int other = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (c.held) {
      ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &fl), 0);
    }
    EXPECT_EQ(AppendsCutShort(path), 0);
    ::close(other);
    EXPECT_EQ(dir.Read("log"), c.after);
  }
}

}  // namespace
