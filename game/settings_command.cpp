#include "game/settings_command.h"

#include <cerrno>
#include <cstdint>
#include <optional>

#include "game/sysop_menu.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state_record.h"
#include "termutil/format.h"

namespace {

constexpr int kMaxSecLevel = 9999;

struct Changes {
  std::optional<int16_t> sec_level;
  std::optional<int32_t> bet_limit;
  std::optional<bool> bells;
  std::optional<bool> random;
  bool Any() const { return sec_level || bet_limit || bells || random; }
};

bool OnOff(const std::string& value, std::optional<bool>* out) {
  if (value == "on") *out = true;
  else if (value == "off") *out = false;
  else return false;
  return true;
}

// A whole decimal number from lo to hi.
bool InRange(const std::string& value, int32_t lo, int32_t hi, int32_t* out) {
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return false;
  int32_t v = 0;
  if (!TryParseDoorNumber(value, &v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ParseChange(const std::string& arg, Changes* c, std::string* err) {
  const size_t eq = arg.find('=');
  const std::string name = arg.substr(0, eq);
  const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
  int32_t n = 0;
  if (name == "seclevel") {
    if (!InRange(value, 1, kMaxSecLevel, &n)) {
      *err = arg + ": the sysop menu's security level is a number from 1 to 9999";
      return false;
    }
    c->sec_level = static_cast<int16_t>(n);
  } else if (name == "betlimit") {
    if (!InRange(value, 1, kMaxBetLimit, &n)) {
      *err = arg + ": the bet limit is a number of dollars from 1 to 1000000";
      return false;
    }
    c->bet_limit = n;
  } else if (name == "bells") {
    if (!OnOff(value, &c->bells)) {
      *err = arg + ": bells are on or off";
      return false;
    }
  } else if (name == "random") {
    if (!OnOff(value, &c->random)) {
      *err = arg + ": the random daily bet limit is on or off";
      return false;
    }
  } else {
    *err = arg + ": not a setting (seclevel=N, betlimit=N, bells=on|off, random=on|off)";
    return false;
  }
  return true;
}

void Apply(const Changes& c, GameState* s) {
  if (c.sec_level) s->SecLevel = *c.sec_level;
  if (c.bet_limit) s->BetLimit = *c.bet_limit;
  if (c.bells) s->BellsOn = *c.bells ? 1 : 0;
  if (c.random) s->RandomMaxBet = *c.random;
}

std::string Show(const GameState& s) {
  std::string out;
  out += "Sysop menu level : " + std::to_string(s.SecLevel) +
         (s.SecLevel == 0 ? " (not set: only a local logon gets the sysop menu)" : "") + "\n";
  out += "Bet limit        : $" + MoneyText(s.BetLimit) +
         (s.RandomMaxBet ? " (the random bet limit draws a new one each day)" : "") + "\n";
  out += std::string("Bells            : ") + (s.BellsOn == 1 ? "on" : "off") + "\n";
  out += std::string("Random bet limit : ") + (s.RandomMaxBet ? "on" : "off") + "\n";
  return out;
}

}  // namespace

int RunSettingsCommand(const std::vector<std::string>& args, std::string* out, std::string* err) {
  Changes changes;
  for (const std::string& arg : args)
    if (!ParseChange(arg, &changes, err)) return 2;

  bool exists = false;
  const std::string path = DataFilePath(kGameStateFileName, &exists);
  const std::string name = DisplayName(path);
  uint8_t buf[kGameStateSize];
  if (!exists) {
    if (!changes.Any()) {
      *out = Show(GameState{}) + name + " is not there yet: these are the defaults it will start with\n";
      return 0;
    }
    EncodeGameState(GameState{}, buf);
    const int e = CreateFileWithContent(path, buf, sizeof buf);
    if (e != 0 && e != EEXIST) {  // EEXIST: another node made it meanwhile, and it is used
      *err = "cannot create " + name + ": " + ErrorText(e);
      return 1;
    }
  }
  FileHandle file;
  if (const int e = OpenFile(path, changes.Any() ? OpenMode::kReadWrite : OpenMode::kRead, &file)) {
    *err = "cannot open " + name + ": " + ErrorText(e);
    return 1;
  }
  // One read-modify-write under the lock: what a playing node stored meanwhile (the jackpot, the
  // day of the roll) is kept, and only the settings asked for change.
  FileLock lock;
  if (const int e = LockFile(file, changes.Any() ? LockKind::kExclusive : LockKind::kShared, &lock)) {
    *err = "cannot lock " + name + ": " + ErrorText(e);
    return 1;
  }
  int64_t size = 0;
  size_t got = 0;
  if (const int e = FileSize(file, &size)) {
    *err = "cannot read " + name + ": " + ErrorText(e);
    return 1;
  }
  if (size < static_cast<int64_t>(kGameStateSize)) {
    *err = name + " is too short (" + std::to_string(size) + " bytes): run vellupgrade first if it is the previous release's, else remove it";
    return 1;
  }
  if (const int e = ReadAt(file, 0, buf, sizeof buf, &got); e != 0 || got != sizeof buf) {
    *err = "cannot read " + name + ": " + (e != 0 ? ErrorText(e) : std::string("the file ended early"));
    return 1;
  }
  GameState state = DecodeGameState(buf);
  if (changes.Any()) {
    Apply(changes, &state);
    if (!EncodeGameState(state, buf)) {
      *err = "cannot write " + name + ": the jackpot it holds cannot be stored again";
      return 1;
    }
    // Only the record's 44 bytes change; a longer file keeps what follows them.
    if (const int e = WriteAt(file, 0, buf, sizeof buf)) {
      *err = "cannot write " + name + ": " + ErrorText(e);
      return 1;
    }
    lock.Release();
    if (const int e = file.Close()) {
      *err = "cannot write " + name + ": " + ErrorText(e);
      return 1;
    }
  }
  *out = Show(state);
  return 0;
}
