// Seeded visits played twice, once with every update sent as written and once as differences
// from the model of the caller's screen: at every prompt the caller's screen must be the same,
// cell for cell and with the cursor in the same place, on a terminal that wraps at once after
// column 80 and on one that wraps at the next character.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/output.h"
#include "game/record_store.h"
#include "records/data_files.h"
#include "tests/scenario/game/visit_fixture.h"
#include "tests/support/ansi_sys_screen.h"
#include "tests/support/test_visit.h"

namespace {

constexpr uint8_t kScanAltD = 0x20;

struct Played {
  std::string sent;
  std::vector<size_t> prompts;
};

// One cell as the caller sees it: a blank shows only its background and blink.
struct Seen {
  uint8_t ch;
  uint8_t attr;
  bool operator==(const Seen&) const = default;
};
Seen SeenOf(uint8_t ch, uint8_t attr) { return Seen{ch, static_cast<uint8_t>(ch == ' ' ? attr & 0xF0 : attr)}; }

struct Snapshot {
  std::vector<Seen> cells;
  int col = 0, row = 0;
};

Snapshot Snap(const AnsiSysScreen& t) {
  Snapshot s;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) s.cells.push_back(SeenOf(t.At(col, row).ch, t.At(col, row).attr));
  s.col = t.CursorCol();
  s.row = t.CursorRow();
  return s;
}

Snapshot Snap(const VtermScreen& t) {
  Snapshot s;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const VtCell c = t.At(col, row);
      s.cells.push_back(SeenOf(c.ch, static_cast<uint8_t>((c.fg & 15) | (c.bg & 7) << 4 | (c.blink ? 0x80 : 0))));
    }
  s.col = t.CursorCol();
  s.row = t.CursorRow();
  return s;
}

// The caller's screen at each prompt, on a terminal of type T.
template <typename T>
std::vector<Snapshot> AtPrompts(const Played& run) {
  T term;
  std::vector<Snapshot> out;
  size_t fed = 0;
  for (const size_t at : run.prompts) {
    term.Feed(std::string_view(run.sent).substr(fed, at - fed));
    fed = at;
    out.push_back(Snap(term));
  }
  return out;
}

std::string FirstDifference(const Snapshot& want, const Snapshot& got) {
  if (want.col != got.col || want.row != got.row)
    return "cursor at " + std::to_string(got.col) + "," + std::to_string(got.row) + ", wanted " +
           std::to_string(want.col) + "," + std::to_string(want.row);
  for (size_t i = 0; i < want.cells.size(); ++i)
    if (!(want.cells[i] == got.cells[i]))
      return "cell " + std::to_string(i % 80 + 1) + "," + std::to_string(i / 80 + 1) + ": '" +
             std::to_string(got.cells[i].ch) + "' attr " + std::to_string(got.cells[i].attr) + ", wanted '" +
             std::to_string(want.cells[i].ch) + "' attr " + std::to_string(want.cells[i].attr);
  return "";
}

class DifferenceVisit : public VisitTest {
 protected:
  // The same visit from the same files: title, the machine, bets (one refused), spins, a redraw,
  // a shell, more spins, quit.
  Played Play(uint64_t seed, bool differences) {
    StartAfresh();
    StoreState(Settings(1000));
    StorePlayer(0, "Ada Lovelace", 5000, 30, kYesterdayText);
    // Each key comes long after the door asked, so that every one is answered at a real wait.
    const auto keys = [&](const std::string& k) { Types(k, 20000); };
    keys(" P ");
    keys("B");
    keys("5000\r");  // above the limit: the message, and the bet asked again
    keys("100\r");
    keys("SSSS");
    keys("R");
    keys("SS");
    door.sim.ExtendedKey(kScanAltD, 20000);
    keys("SSS");
    keys("B");
    keys("0\r");
    keys("S");  // no bet: the message
    keys("QQ");
    door.sim.ClearSent();
    DoorSetDifferenceUpdates(TestDoor(), differences);
    Visit(seed);
    DoorSetDifferenceUpdates(TestDoor(), true);
    return Played{Sent(), door.sim.SentAtInputWaits()};
  }
};

TEST_F(DifferenceVisit, AtEveryPromptTheCallerSeesWhatAFullRedrawShows) {
  for (const uint64_t seed : {1, 11, 12, 13, 14}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Played whole = Play(seed, false);
    const Played diff = Play(seed, true);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(whole.prompts.size(), diff.prompts.size()) << "the visits went different ways";
    ASSERT_GT(whole.prompts.size(), 20u) << whole.sent.size() << " bytes, " << door.sim.WaitCalls() << " waits";
    EXPECT_LT(diff.sent.size(), whole.sent.size() * 2 / 3) << "the updates were not drawn as differences";
    const auto check = [&](const char* kind, const auto& want, const auto& got) {
      for (size_t i = 0; i < want.size(); ++i) {
        const std::string d = FirstDifference(want[i], got[i]);
        ASSERT_EQ(d, "") << kind << ", prompt " << i + 1 << " of " << want.size();
      }
    };
    check("immediate wrap", AtPrompts<AnsiSysScreen>(whole), AtPrompts<AnsiSysScreen>(diff));
    check("deferred wrap", AtPrompts<VtermScreen>(whole), AtPrompts<VtermScreen>(diff));
  }
}

}  // namespace
