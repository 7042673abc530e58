// Seeded visits against the screens a caller saw before the output path was rebuilt: at every key
// the caller typed, the screen as a terminal that wraps at once and as libvterm show it, cell for
// cell and cursor for cursor (kept in tests/fixtures/screens/kept_visits.txt), and the bulletins
// the visit writes, byte for byte. At a PAUSE prompt the word itself animates, so its letters are
// compared without case or colour, and the cursor must stand just after it while it waits.
//
// VELLORA_WRITE_KEPT_SCREENS=1 writes the file afresh from the build under test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenario/game/visit_fixture.h"
#include "tests/support/ansi_sys_screen.h"
#include "tests/support/test_visit.h"

namespace {

constexpr uint8_t kScanAltD = 0x20;
const std::string kKeptFile = std::string(VELLORA_FIXTURES) + "/screens/kept_visits.txt";

struct Picture {
  uint8_t ch[25][80];
  uint8_t attr[25][80];
  int col = 0, row = 0;
};

Picture Take(const AnsiSysScreen& t) {
  Picture p{};
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      p.ch[row - 1][col - 1] = t.At(col, row).ch;
      p.attr[row - 1][col - 1] = t.At(col, row).attr;
    }
  p.col = t.CursorCol();
  p.row = t.CursorRow();
  return p;
}

Picture Take(const VtermScreen& t) {
  Picture p{};
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const VtCell c = t.At(col, row);
      p.ch[row - 1][col - 1] = c.ch;
      p.attr[row - 1][col - 1] = static_cast<uint8_t>((c.fg & 15) | (c.bg & 7) << 4 | (c.blink ? 0x80 : 0));
    }
  p.col = t.CursorCol();
  p.row = t.CursorRow();
  return p;
}

// One screen as kept: a hash of what every cell shows (a blank only its background), the cursor,
// and where a PAUSE prompt's word stands (0 0 when none).
struct Kept {
  uint64_t hash = 0;
  int col = 0, row = 0;
  int pause_col = 0, pause_row = 0;
  bool operator==(const Kept&) const = default;
};

bool IsPauseWord(const Picture& p, int row, int col) {
  if (col + 4 > 80) return false;
  for (int i = 0; i < 5; ++i)
    if ((p.ch[row - 1][col - 1 + i] | 0x20) != "pause"[i]) return false;
  return true;
}

Kept Keep(Picture p) {
  Kept k;
  // The prompt waits on the last row that has one.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 76; ++col)
      if (IsPauseWord(p, row, col)) {
        k.pause_col = col;
        k.pause_row = row;
      }
  if (k.pause_row > 0)
    for (int i = 0; i < 5; ++i) {
      p.ch[k.pause_row - 1][k.pause_col - 1 + i] &= static_cast<uint8_t>(~0x20);
      p.attr[k.pause_row - 1][k.pause_col - 1 + i] = 0;
    }
  uint64_t h = 1469598103934665603ULL;
  const auto mix = [&](uint8_t b) { h = (h ^ b) * 1099511628211ULL; };
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      mix(p.ch[row][col]);
      mix(p.ch[row][col] == ' ' ? p.attr[row][col] & 0xF0 : p.attr[row][col]);
    }
  k.hash = h;
  k.col = p.col;
  k.row = p.row;
  return k;
}

template <typename T>
std::vector<Kept> AtEvents(const std::string& sent, const std::vector<size_t>& marks) {
  T term;
  std::vector<Kept> out;
  size_t fed = 0;
  for (const size_t at : marks) {
    term.Feed(std::string_view(sent).substr(fed, at - fed));
    fed = at;
    out.push_back(Keep(Take(term)));
  }
  return out;
}

std::string Line(const Kept& k) {
  std::ostringstream s;
  s << std::hex << k.hash << std::dec << ' ' << k.col << ' ' << k.row << ' ' << k.pause_col << ' ' << k.pause_row;
  return s.str();
}

Kept ParseKept(const std::string& text) {
  std::istringstream s(text);
  Kept k;
  s >> std::hex >> k.hash >> std::dec >> k.col >> k.row >> k.pause_col >> k.pause_row;
  return k;
}

// The kept file: "<visit> <terminal> <n> <hash> <col> <row> <pause col> <pause row>" lines and
// "<visit> bulletin <name> <hex bytes>" lines.
std::map<std::string, std::string> ReadKept() {
  std::map<std::string, std::string> kept;
  std::ifstream in(kKeptFile);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string a, b, c;
    s >> a >> b >> c;
    std::string rest;
    std::getline(s, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    kept[a + " " + b + " " + c] = rest;
  }
  return kept;
}

std::string Hex(const std::string& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += kDigits[static_cast<uint8_t>(c) >> 4];
    out += kDigits[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

struct Script {
  const char* name;
  uint64_t seed;
  void (*play)(SimPlatform& sim);
  bool bulletins = false;  // kept for a few visits: the rest write the same kind of rows
};

void Keys(SimPlatform& sim, const std::string& k) { sim.CallerTypes(k, 20000); }

// The machine: bets (one refused), spins, a redraw, a shell, more spins, no bet, quit.
void PlayMachine(SimPlatform& sim) {
  Keys(sim, " P ");
  Keys(sim, "B");
  Keys(sim, "5000\r");
  Keys(sim, "100\r");
  Keys(sim, "SSSS");
  Keys(sim, "R");
  Keys(sim, "SS");
  sim.ExtendedKey(kScanAltD, 20000);
  Keys(sim, "SSS");
  Keys(sim, "B");
  Keys(sim, "0\r");
  Keys(sim, "S");
  Keys(sim, "QQ");
}

// The menus and their information screens, each ended at its PAUSE prompt.
void PlayMenus(SimPlatform& sim) {
  Keys(sim, " ");
  Keys(sim, "I ");
  Keys(sim, "C ");
  Keys(sim, "Y ");
  Keys(sim, "H  ");
  Keys(sim, "?");
  Keys(sim, "P");
  Keys(sim, "Q");
  Keys(sim, "Y ");
  Keys(sim, "H  ");
  Keys(sim, "?");
  Keys(sim, "Q");
}

const Script kScripts[] = {
    {"machine1", 1, PlayMachine, true}, {"machine11", 11, PlayMachine}, {"machine12", 12, PlayMachine},
    {"machine13", 13, PlayMachine},     {"machine14", 14, PlayMachine}, {"menus", 3, PlayMenus, true},
};

class KeptScreens : public VisitTest {
 protected:
  struct Run {
    std::vector<Kept> immediate, deferred;
    std::map<std::string, std::string> bulletins;
  };

  Run Play(const Script& s) {
    StartAfresh();
    StoreState(Settings(1000));
    StorePlayer(0, "Ada Lovelace", 5000, 30, kYesterdayText);
    StorePlayer(1, "Grace Hopper", 120000, 30, kYesterdayText);
    s.play(door.sim);
    door.sim.ClearSent();
    Visit(s.seed);
    Run r;
    r.immediate = AtEvents<AnsiSysScreen>(Sent(), door.sim.SentAtEvents());
    r.deferred = AtEvents<VtermScreen>(Sent(), door.sim.SentAtEvents());
    if (s.bulletins)
      for (const char* name : {"SLOT_TOP.ANS", "BILLIONS.ANS"}) r.bulletins[name] = dir.Read(name);
    return r;
  }
};

TEST_F(KeptScreens, EveryScreenAtEveryKeyAndTheBulletinsAreAsTheyWere) {
  if (std::getenv("VELLORA_WRITE_KEPT_SCREENS") != nullptr) {
    std::ofstream out(kKeptFile);
    for (const Script& s : kScripts) {
      const Run r = Play(s);
      ASSERT_EQ(code, 0);
      for (size_t i = 0; i < r.immediate.size(); ++i)
        out << s.name << " immediate " << i << ' ' << Line(r.immediate[i]) << '\n';
      for (size_t i = 0; i < r.deferred.size(); ++i)
        out << s.name << " deferred " << i << ' ' << Line(r.deferred[i]) << '\n';
      for (const auto& [name, bytes] : r.bulletins) out << s.name << " bulletin " << name << ' ' << Hex(bytes) << '\n';
    }
    GTEST_SKIP() << "written: " << kKeptFile;
  }
  const std::map<std::string, std::string> kept = ReadKept();
  ASSERT_FALSE(kept.empty()) << "cannot read " << kKeptFile;
  for (const Script& s : kScripts) {
    SCOPED_TRACE(s.name);
    const Run r = Play(s);
    ASSERT_EQ(code, 0);
    const auto check = [&](const char* term, const std::vector<Kept>& got) {
      size_t n = 0;
      while (kept.count(std::string(s.name) + " " + term + " " + std::to_string(n))) ++n;
      ASSERT_EQ(got.size(), n) << term << ": the visit went another way";
      for (size_t i = 0; i < n; ++i) {
        const Kept want = ParseKept(kept.at(std::string(s.name) + " " + term + " " + std::to_string(i)));
        SCOPED_TRACE(std::string(term) + ", key " + std::to_string(i + 1) + " of " + std::to_string(n));
        EXPECT_EQ(got[i].hash, want.hash) << "the cells differ";
        EXPECT_EQ(got[i].pause_col, want.pause_col);
        EXPECT_EQ(got[i].pause_row, want.pause_row);
        // At a waiting PAUSE prompt the cursor stands after the word, where the letters leave it;
        // the kept screens had it inside the word, where the last changed letter left it.
        const bool at_pause = want.pause_row > 0 && want.row == want.pause_row && want.col >= want.pause_col &&
                              want.col <= want.pause_col + 5;
        EXPECT_EQ(got[i].col, at_pause ? want.pause_col + 5 : want.col);
        EXPECT_EQ(got[i].row, want.row);
      }
    };
    check("immediate", r.immediate);
    check("deferred", r.deferred);
    for (const auto& [name, bytes] : r.bulletins) {
      const auto it = kept.find(std::string(s.name) + " bulletin " + name);
      ASSERT_NE(it, kept.end()) << name;
      EXPECT_EQ(Hex(bytes), it->second) << name;
    }
  }
}

}  // namespace
