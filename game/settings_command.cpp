#include "game/settings_command.h"

#include <cstdint>
#include <optional>

#include "game/record_store.h"
#include "game/sysop_menu.h"
#include "platform/numbers.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/game_state.h"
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
         (s.RandomMaxBet ? " (the random bet limit draws a new one each day)"
          : s.BetLimit <= 0 ? " (not set: every bet is refused until one is set)"
                            : "") +
         "\n";
  out += std::string("Bells            : ") + (s.BellsOn == 1 ? "on" : "off") + "\n";
  out += std::string("Random bet limit : ") + (s.RandomMaxBet ? "on" : "off") + "\n";
  return out;
}

}  // namespace

int RunSettingsCommand(const std::vector<std::string>& args, std::string* out, std::string* err) {
  Changes changes;
  for (const std::string& arg : args)
    if (!ParseChange(arg, &changes, err)) return 2;
  // A sysop who sets a limit means that limit: the daily draw would replace it on the next day's
  // first visit (or the first visit of a new install).
  const bool draw_turned_off = changes.bet_limit && !changes.random;
  if (draw_turned_off) changes.random = false;

  bool exists = false;
  const std::string path = DataFilePath(kGameStateFileName, &exists);
  if (!exists && !changes.Any()) {
    *out = Show(GameState{}) + DisplayName(path) + " is not there yet: these are the defaults it will start with\n";
    return 0;
  }
  // The same transaction as a playing node's: what a node stored meanwhile (the jackpot, the day of
  // the roll) is kept, and only the settings asked for change.
  GameRecords records;
  const GameStateChangeResult result = ChangeGameState(records, [&](GameState& state) {
    if (!changes.Any()) return false;
    Apply(changes, &state);
    return true;
  });
  if (result.short_size >= 0) {
    *err = DisplayName(path) + " is too short (" + std::to_string(result.short_size) +
           " bytes): run vellupgrade first if it is the previous release's, else remove it";
    return 1;
  }
  if (result.error) {
    *err = "cannot " + result.error.operation + " " + DisplayName(result.error.path) + ": " + result.error.reason;
    return 1;
  }
  *out = Show(records.State);
  if (result.jackpot_damaged)
    *out += "The jackpot " + DisplayName(path) + " held was no amount play can reach: the start jackpot is used\n";
  if (draw_turned_off) *out += "The random daily bet limit is off, so this limit stays (add random=on to keep the daily draw)\n";
  return 0;
}
