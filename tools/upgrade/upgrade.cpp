#include "tools/upgrade/upgrade.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <thread>

#include "platform/files.h"
#include "records/game_state_record.h"
#include "records/le_int.h"
#include "records/real6.h"

namespace {

constexpr size_t kOldStateSize = 14;  // release 1.3: Jackpot, BellsOn, OldSpare
constexpr const char* kStatsName = "Stats.Dat";
constexpr const char* kTempName = "Stats2.Dat";

// Ctrl-C must not cut the conversion in half; the old disposition comes back at the end.
class IgnoreInterrupt {
 public:
  IgnoreInterrupt() : old_(std::signal(SIGINT, SIG_IGN)) {}
  ~IgnoreInterrupt() { std::signal(SIGINT, old_ == SIG_ERR ? SIG_DFL : old_); }
  IgnoreInterrupt(const IgnoreInterrupt&) = delete;
  IgnoreInterrupt& operator=(const IgnoreInterrupt&) = delete;

 private:
  void (*old_)(int);
};

struct Failure {
  std::string message;
};

[[noreturn]] void Fail(const std::string& what, const std::string& file, const std::string& reason) {
  throw Failure{"Run-time error: cannot " + what + " " + file + ": " + reason};
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirOf(const std::string& dir) { return dir.empty() ? "." : dir; }

// What the old file gives: its jackpot and bells setting. The defaults when there is no file.
struct OldState {
  double Jackpot = kDefaultJackpot;
  int16_t BellsOn = 1;
};

// Reads the first 14 bytes of Stats.Dat. Returns false (and *size) when the file already holds a
// record of the current layout: converting it again would keep only the jackpot and the bells and
// put the defaults over the sysop's bet limit, sysop-menu level and daily-limit setting.
bool ReadOldState(const std::string& path, OldState* old, int64_t* size) {
  FileHandle file;
  if (const int err = OpenFile(path, OpenMode::kRead, &file)) Fail("open", BaseName(path), ErrorText(err));
  FileLock lock;
  if (const int err = LockFile(file, LockKind::kShared, &lock)) Fail("lock", BaseName(path), ErrorText(err));
  if (const int err = FileSize(file, size)) Fail("read", BaseName(path), ErrorText(err));
  if (*size >= static_cast<int64_t>(kGameStateSize)) return false;
  uint8_t buf[kOldStateSize];
  size_t got = 0;
  if (const int err = ReadAt(file, 0, buf, sizeof buf, &got)) Fail("read", BaseName(path), ErrorText(err));
  if (got != sizeof buf)
    Fail("read", BaseName(path),
         "it holds " + std::to_string(got) + " bytes, less than the 14 of a release 1.3 record");
  old->Jackpot = DecodeReal6(buf);
  old->BellsOn = GetInt16(buf + 6);
  return true;
}

// A Stats2.Dat left from an earlier run gives every field but the two carried over; a missing,
// unreadable or short one gives the game's defaults.
GameState ReadLeftover(const std::string& path, bool exists, std::ostream& out) {
  GameState state;
  if (!exists) return state;
  FileHandle file;
  if (OpenFile(path, OpenMode::kRead, &file) != 0) return state;
  uint8_t buf[kGameStateSize];
  size_t got = 0;
  if (ReadAt(file, 0, buf, sizeof buf, &got) != 0 || got != sizeof buf) {
    out << BaseName(path) << " from an earlier run is too short to use; the defaults are taken\n";
    return state;
  }
  return DecodeGameState(buf);
}

void Pause(bool pause) {
  if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

int Convert(const std::string& dir, std::ostream& out, bool pause) {
  out << "Vellupgrade v1.4 - converts Stats.Dat of Vellora v1.3 for v1.4\n";
  out << "Compiled 07/xx/93\n";
  out << "Reading Stats.Dat\n";
  out.flush();
  Pause(pause);

  bool stats_exists = false;
  const std::string stats = FindDataFile(dir, kStatsName, &stats_exists);
  OldState old;
  if (stats_exists) {
    int64_t size = 0;
    if (!ReadOldState(stats, &old, &size)) {
      out << BaseName(stats) << " already holds the v1.4 settings (" << size << " bytes); nothing was changed\n";
      return 0;
    }
  }

  bool temp_exists = false;
  const std::string temp = FindDataFile(dir, kTempName, &temp_exists);
  GameState state = ReadLeftover(temp, temp_exists, out);
  state.Jackpot = old.Jackpot;
  state.BellsOn = old.BellsOn;

  out << "Writing Stats.Dat\n";
  out.flush();
  Pause(pause);

  uint8_t buf[kGameStateSize];
  if (!EncodeGameState(state, buf)) Fail("write", BaseName(temp), "the jackpot is too large to be stored");
  // The new record is made complete in Stats2.Dat first and then takes the old file's place in one
  // step, so a failure anywhere before leaves the old Stats.Dat as it was.
  {
    FileHandle file;
    if (const int err = OpenFile(temp, OpenMode::kCreate, &file)) Fail("create", BaseName(temp), ErrorText(err));
    if (const int err = TruncateFile(file, 0)) Fail("write", BaseName(temp), ErrorText(err));
    if (stats_exists) CopyFileMode(stats, file);  // best effort: the group a board shares it with
    if (const int err = WriteAt(file, 0, buf, sizeof buf)) Fail("write", BaseName(temp), ErrorText(err));
    if (const int err = SyncFile(file)) Fail("write", BaseName(temp), ErrorText(err));
    if (const int err = file.Close()) Fail("close", BaseName(temp), ErrorText(err));
  }
  if (const int err = RenameFile(temp, stats))
    Fail("rename", BaseName(temp) + " to " + BaseName(stats), ErrorText(err));
  SyncDirectory(DirOf(dir));

  out << "You will now need enter the door and edit the Sysop Settings!\n";
  out.flush();
  return 0;
}

}  // namespace

int RunUpgrade(const std::string& dir, std::ostream& out, std::ostream& err, bool pause) {
  IgnoreInterrupt no_break;
  try {
    return Convert(dir, out, pause);
  } catch (const Failure& failure) {
    out.flush();
    err << failure.message << "\n";
    err << "Stats.Dat was not changed.\n";
    return 1;
  }
}

int VellupgradeMain() {
  if (IsTerminal(1)) std::cout << "\x1b[2J\x1b[H";
  return RunUpgrade(".", std::cout, std::cerr, true);
}
