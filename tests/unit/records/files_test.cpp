// Data-file names found whatever their case, and the plain file calls beneath the records.
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/signal_wake.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(DataFileNames, FoundWhateverTheirCase) {
  TempDir dir;
  bool exists = true;
  EXPECT_EQ(FindDataFile(dir.path(), "Vellora.Dat", &exists), dir.path() + "/Vellora.Dat");
  EXPECT_FALSE(exists);  // a new file gets the classic spelling

  dir.Write("VELLORA.DAT", "x");
  EXPECT_EQ(FindDataFile(dir.path(), "Vellora.Dat", &exists), dir.path() + "/VELLORA.DAT");
  EXPECT_TRUE(exists);
  EXPECT_EQ(FindDataFile(dir.path() + "/", "vellora.dat"), dir.path() + "/VELLORA.DAT");

  dir.Write("Vellora.Dat", "y");  // the exact spelling wins over another
  EXPECT_EQ(FindDataFile(dir.path(), "Vellora.Dat", &exists), dir.path() + "/Vellora.Dat");

  std::filesystem::create_directory(dir.path() + "/HALLFAME.DAT");  // a directory is no data file
  EXPECT_EQ(FindDataFile(dir.path(), "Hallfame.Dat", &exists), dir.path() + "/Hallfame.Dat");
  EXPECT_FALSE(exists);
  EXPECT_EQ(FindDataFile(".", "Stats.Dat"), "Stats.Dat");  // relative to the working directory
}

TEST(DataFileAccess, CreateNeverTruncatesAndReadsStopAtTheEnd) {
  TempDir dir;
  const std::string path = dir.Write("Stats.Dat", "0123456789");
  FileHandle file;
  ASSERT_EQ(OpenFile(path, OpenMode::kCreate, &file), 0);
  int64_t size = 0;
  ASSERT_EQ(FileSize(file, &size), 0);
  EXPECT_EQ(size, 10);
  char buf[8];
  size_t got = 0;
  ASSERT_EQ(ReadAt(file, 6, buf, sizeof buf, &got), 0);
  EXPECT_EQ(std::string(buf, got), "6789");
  ASSERT_EQ(WriteAt(file, 12, "AB", 2), 0);
  FileLock lock;
  EXPECT_EQ(LockFile(file, LockKind::kExclusive, &lock), 0);
  EXPECT_TRUE(lock.Held());
  lock.Release();
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(dir.Read("Stats.Dat"), std::string("0123456789\0\0AB", 14));
  EXPECT_EQ(OpenFile(dir.path() + "/missing", OpenMode::kRead, &file), ENOENT);
  EXPECT_EQ(ErrorText(ENOENT), "No such file or directory");
}

}  // namespace

namespace {

TEST(DataFileAccess, CreatedWholeOrNotAtAll) {
  TempDir dir;
  const std::string path = dir.path() + "/Hallfame.Dat";
  ASSERT_EQ(CreateFileWithContent(path, "first", 5), 0);
  EXPECT_EQ(dir.Read("Hallfame.Dat"), "first");
  // The name taken: another node made it first, and what it wrote stays.
  EXPECT_EQ(CreateFileWithContent(path, "second", 6), EEXIST);
  EXPECT_EQ(dir.Read("Hallfame.Dat"), "first");
  EXPECT_EQ(CreateFileWithContent(dir.path() + "/no such dir/Stats.Dat", "x", 1), ENOENT);
  // Temporary names left by a process that died with this one's number are passed over (as many
  // as this process can have used so far, so the next name it tries is one of them).
  constexpr int kStale = 999;
  for (int n = 1; n <= kStale; ++n)
    dir.Write(".Stats.Dat." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp", "stale");
  ASSERT_EQ(CreateFileWithContent(dir.path() + "/Stats.Dat", "state", 5), 0);
  EXPECT_EQ(dir.Read("Stats.Dat"), "state");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, kStale + 2u) << "a temporary file was left behind";
}

}  // namespace

namespace {

// An ending signal (signal_wake.h) cuts a lock wait short, whether it comes during the wait or
// came just before it; without one the wait goes on until the holder lets go.
TEST(DataFileLocks, AnEndingSignalCutsALockWaitShort) {
  TempDir dir;
  const std::string path = dir.Write("Stats.Dat", "state");
  FileHandle holder_file, waiter_file;
  ASSERT_EQ(OpenFile(path, OpenMode::kReadWrite, &holder_file), 0);
  ASSERT_EQ(OpenFile(path, OpenMode::kReadWrite, &waiter_file), 0);
  FileLock held, wanted;
  ASSERT_EQ(LockFile(holder_file, LockKind::kExclusive, &held), 0);
  SignalWakeInit();

  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SignalWakeNotify();
  });
  EXPECT_EQ(LockFile(waiter_file, LockKind::kShared, &wanted), EINTR);
  signaller.join();
  EXPECT_FALSE(wanted.Held());
  EXPECT_EQ(LockFile(waiter_file, LockKind::kExclusive, &wanted), EINTR) << "a signal that came before the wait";
  SignalWakeClear();

  std::thread releaser([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    held.Release();
  });
  EXPECT_EQ(LockFile(waiter_file, LockKind::kExclusive, &wanted), 0);
  releaser.join();
  EXPECT_TRUE(wanted.Held());
}

}  // namespace
