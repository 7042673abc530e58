// `vellora --players`, `--player NAME [cash=N] [minutes=N]`, `--remove-player NAME`: the player
// file listed, one record shown or changed, a record removed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/sysop_commands.h"
#include "game/sysop_tool_text.h"
#include "platform/text.h"
#include "records/player_book.h"
#include "records/player_file.h"
#include "records/presence.h"

namespace {

constexpr double kLargestCash = 999999999;  // a billion starts the club's reset at the next spin
constexpr int kLargestMinutes = 9999;

std::string DamageText(const PlayerEntry& e) {
  std::vector<std::string> parts;
  if (e.damage.cash) parts.push_back("cash");
  if (e.damage.number) parts.push_back("number " + std::to_string(e.record.RecordNo));
  if (e.damage.date) parts.push_back("date");
  if (e.damage.name) parts.push_back("name");
  if (parts.empty()) return "";
  std::string s = "damaged: ";
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? ", " : "") + parts[i];
  return s;
}

std::string CashText(const PlayerEntry& e) { return e.damage.cash ? "damaged" : Dollars(e.record.Cash); }

std::string DateText(const PlayerEntry& e) { return e.damage.date ? "?" : e.record.LastPlayed; }

// What the caller has to play today: a record last played on an earlier day gets the day's 30 at
// the next visit.
int MinutesToday(const PlayerRecord& r, const std::string& today) {
  return r.LastPlayed == today ? r.MinutesLeft : kDailyMinutes;
}

std::string ListLine(const PlayerEntry& e, const std::string& today) {
  char head[16];
  std::snprintf(head, sizeof head, "%6d  ", e.place + 1);
  char tail[64];
  std::snprintf(tail, sizeof tail, "  %18s %7d  %-11s", CashText(e).c_str(), MinutesToday(e.record, today),
                DateText(e).c_str());
  std::string line = head + PaddedName(e.record.Name, 30) + tail;
  const std::string damage = DamageText(e);
  if (!damage.empty()) line += " (" + damage + ")";
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

const PresenceSlot* PlayingAs(const std::vector<PresenceSlot>& playing, const PlayerRecord& r) {
  for (const PresenceSlot& s : playing)
    if (PlayerNameMatches(r.Name, s.Name)) return &s;
  return nullptr;
}

std::string PlayingText(const PresenceSlot& s) {
  return "node " + std::to_string(s.Node) + " since " + LocalTimeText(s.Since) + (s.Host.empty() ? "" : " on " + s.Host);
}

std::string ShowEntry(const PlayerEntry& e, const std::vector<PresenceSlot>& playing) {
  std::string out;
  out += "Record       : " + std::to_string(e.place + 1) +
         (e.damage.number ? " (the record says " + std::to_string(e.record.RecordNo) + "; the game corrects it)" : "") +
         "\n";
  out += "Name         : " + NameUtf8(e.record.Name) + (e.damage.name ? " (damaged: empty or control bytes)" : "") + "\n";
  out += "Cash         : " +
         (e.damage.cash ? std::string("damaged (no amount play can reach; the caller plays with $1,000 instead)")
                        : Dollars(e.record.Cash)) +
         "\n";
  const std::string today = ToolToday();
  out += "Minutes left : " + std::to_string(MinutesToday(e.record, today)) + " today";
  if (e.record.LastPlayed != today) out += " (" + std::to_string(e.record.MinutesLeft) + " were left on " + DateText(e) + ")";
  out += "\n";
  out += "Last played  : " + NameUtf8(e.record.LastPlayed) + (e.damage.date ? " (damaged)" : "") + "\n";
  if (const PresenceSlot* s = PlayingAs(playing, e.record)) out += "Playing now  : " + PlayingText(*s) + "\n";
  return out;
}

std::string MatchesText(const std::string& who, const std::vector<PlayerEntry>& matches) {
  if (matches.empty()) return "no player matches " + who;
  std::string s = std::to_string(matches.size()) + " players match " + who + ": records";
  for (const PlayerEntry& e : matches) s += " #" + std::to_string(e.place + 1);
  return s + " (give one as #N)";
}

// A change asked for: a value, or +N / -N added to what the file holds.
struct Amount {
  bool given = false;
  bool relative = false;
  double value = 0;
};

bool ParseAmount(const std::string& text, double largest, Amount* a) {
  std::string digits = text;
  double sign = 1;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    a->relative = true;
    sign = digits[0] == '-' ? -1 : 1;
    digits.erase(0, 1);
  }
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const double v = std::stod(digits);
  if (v > largest) return false;
  a->given = true;
  a->value = sign * v;
  return true;
}

struct Edits {
  Amount cash, minutes;
};

bool ParseEdit(const std::string& arg, Edits* e, std::string* err) {
  const size_t eq = arg.find('=');
  const std::string name = arg.substr(0, eq);
  const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
  if (name == "cash") {
    if (ParseAmount(value, kLargestCash, &e->cash)) return true;
    *err = arg + ": cash is a whole number of dollars from 0 to 999,999,999, or +N / -N to add or take";
  } else if (name == "minutes") {
    if (ParseAmount(value, kLargestMinutes, &e->minutes)) return true;
    *err = arg + ": minutes are a whole number from 0 to 9999, or +N / -N to add or take";
  } else {
    *err = arg + ": not a change (cash=N, minutes=N)";
  }
  return false;
}

std::string ApplyEdits(const Edits& e, PlayerRecord& r) {
  if (e.cash.given) {
    if (e.cash.relative && AmountIsDamaged(r.Cash)) return "the stored cash is damaged: give the amount, as cash=N";
    const double cash = e.cash.relative ? r.Cash + e.cash.value : e.cash.value;
    if (cash < 0 || cash > kLargestCash) return "the cash would be " + Dollars(cash) + ", outside $0 to $999,999,999";
    r.Cash = cash;
  }
  if (e.minutes.given) {
    const std::string today = ToolToday();
    // Minutes are the day's: a record last played on another day would get 30 afresh at its next visit.
    const int base = MinutesToday(r, today);
    const double minutes = e.minutes.relative ? base + e.minutes.value : e.minutes.value;
    if (minutes < 0 || minutes > kLargestMinutes)
      return "the minutes would be " + std::to_string(static_cast<int>(minutes)) + ", outside 0 to 9999";
    r.MinutesLeft = static_cast<int16_t>(minutes);
    r.LastPlayed = today;
  }
  return "";
}

bool Selector(const std::string& text, PlayerSelector* who, std::string* err) {
  if (ParsePlayerSelector(text, who)) return true;
  *err = text + ": give a player's name, or #N for record N (1 to 32767)";
  return false;
}

}  // namespace

int RunPlayersCommand(const std::vector<std::string>& args, std::string* out, std::string* err) {
  bool by_name = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--by" && i + 1 < args.size()) arg += "=" + args[++i];  // --by name, as --by=name
    if (arg == "--by=cash") by_name = false;
    else if (arg == "--by=name") by_name = true;
    else {
      *err = arg + ": --players takes --by=cash (the default) or --by=name";
      return 2;
    }
  }
  const PlayerBook book = ReadPlayerBook();
  if (book.error) {
    *err = FailureText(book.error);
    return 1;
  }
  std::vector<const PlayerEntry*> order;
  for (const PlayerEntry& e : book.entries) order.push_back(&e);
  if (by_name) {
    std::stable_sort(order.begin(), order.end(), [](const PlayerEntry* a, const PlayerEntry* b) {
      return UpperCase(a->record.Name) < UpperCase(b->record.Name);
    });
  } else {
    // Richest first; damaged amounts last, as they are no score.
    std::stable_sort(order.begin(), order.end(), [](const PlayerEntry* a, const PlayerEntry* b) {
      if (a->damage.cash != b->damage.cash) return b->damage.cash;
      return !a->damage.cash && a->record.Cash > b->record.Cash;
    });
  }
  char header[128];
  std::snprintf(header, sizeof header, "%6s  %-30s  %18s %7s  %s\n", "#", "Name", "Cash", "Today", "Last played");
  std::string text = header;
  const std::string today = ToolToday();
  for (const PlayerEntry* e : order) text += ListLine(*e, today);
  text += std::to_string(book.entries.size()) + (book.entries.size() == 1 ? " player" : " players") + ", by " +
          (by_name ? "name" : "cash");
  if (book.stray_bytes > 0)
    text += "; " + std::to_string(book.stray_bytes) + " bytes at the end are no whole record (the game ignores them)";
  *out = text + "\n";
  return 0;
}

int RunPlayerCommand(const std::vector<std::string>& args, std::string* out, std::string* err) {
  if (args.empty()) {
    *err = "--player needs a name (or #N), then any of cash=N minutes=N";
    return 2;
  }
  PlayerSelector who;
  if (!Selector(args[0], &who, err)) return 2;
  Edits edits;
  for (size_t i = 1; i < args.size(); ++i)
    if (!ParseEdit(args[i], &edits, err)) return 2;
  const PresenceList playing = NodesPlaying();
  if (!edits.cash.given && !edits.minutes.given) {
    const PlayerBook book = ReadPlayerBook();
    if (book.error) {
      *err = FailureText(book.error);
      return 1;
    }
    const std::vector<const PlayerEntry*> found = FindPlayers(book, who);
    if (found.size() != 1) {
      std::vector<PlayerEntry> matches;
      for (const PlayerEntry* e : found) matches.push_back(*e);
      *err = MatchesText(args[0], matches);
      return 1;
    }
    *out = ShowEntry(*found[0], playing.playing);
    return 0;
  }
  // Under the file's lock, on the record as it is now: a node of this caller adds what it changes
  // afterwards to the value stored here.
  const PlayerChangeResult result = ChangeStoredPlayer(who, [&](PlayerRecord& r) { return ApplyEdits(edits, r); });
  if (result.error) {
    *err = FailureText(result.error);
    return 1;
  }
  if (result.matches.size() != 1) {
    *err = MatchesText(args[0], result.matches);
    return 1;
  }
  if (!result.refused.empty()) {
    *err = NameUtf8(result.matches[0].record.Name) + ": " + result.refused;
    return 1;
  }
  *out = ShowEntry(*result.after, playing.playing);
  if (PlayingAs(playing.playing, result.after->record))
    *out += "The caller is playing now: their node adds what they win, lose and use from here on to this record.\n";
  return 0;
}

int RunRemovePlayerCommand(const std::vector<std::string>& args, std::string* out, std::string* err) {
  if (args.size() != 1) {
    *err = "--remove-player takes one name (or #N)";
    return 2;
  }
  PlayerSelector who;
  if (!Selector(args[0], &who, err)) return 2;
  RecordError presence_error;
  // Asked under the player file's lock: a node takes its presence before it looks its caller up, so
  // a caller who is not in the door now finds no record and starts as a new player.
  const PlayerChangeResult result = RemoveStoredPlayer(who, [&](const PlayerRecord& r) -> std::string {
    const PresenceList playing = NodesPlaying();
    if (playing.error) {
      presence_error = playing.error;
      return "cannot tell who is playing";
    }
    if (const PresenceSlot* s = PlayingAs(playing.playing, r))
      return "playing now on " + PlayingText(*s) + ": remove the record once the visit is over";
    return "";
  });
  if (result.error || presence_error) {
    *err = FailureText(result.error ? result.error : presence_error);
    return 1;
  }
  if (result.matches.size() != 1) {
    *err = MatchesText(args[0], result.matches);
    return 1;
  }
  const PlayerEntry& gone = result.matches[0];
  if (!result.refused.empty()) {
    *err = NameUtf8(gone.record.Name) + ": " + result.refused;
    return 1;
  }
  *out = "Removed record " + std::to_string(gone.place + 1) + ": " + NameUtf8(gone.record.Name) + ", " + CashText(gone) +
         "\n";
  if (result.moved_place >= 0)
    *out += "Record " + std::to_string(result.moved_place + 1) + " moved into its place as record " +
            std::to_string(gone.place + 1) + "\n";
  return 0;
}
