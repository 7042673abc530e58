// Seeded visits against screens recorded from an earlier build: at every wait for the caller, the
// sysop's screen and the caller's screen (on a terminal that wraps at once after column 80 and on
// one that wraps at the next character) must look as they did then, cursor included. A change to
// how the screens are encoded must not change what anybody sees.
//
// VELLORA_RECORD_PROMPTS=1 writes the fixture afresh instead of checking it; VELLORA_DUMP_PROMPTS=FILE
// writes every picture of the first seed as text, to compare two builds by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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
const std::string kFixture = std::string(VELLORA_FIXTURES) + "/screens/prompt_screens.txt";

// A cell as a person sees it: a blank shows only its background, a full block only its foreground
// and blink.
uint16_t Seen(uint8_t ch, uint8_t attr) {
  if (ch == 0) ch = ' ';
  if (ch == ' ') attr &= 0x70;
  if (ch == 219) attr &= 0x8F;
  return static_cast<uint16_t>(ch << 8 | attr);
}

// FNV-1a over the cells and the cursor.
struct Hash {
  uint64_t h = 1469598103934665603ull;
  void Add(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
};

// The simulated machine, taking a picture of all three screens whenever the door waits for input.
class RecordingSim : public SimPlatform {
 public:
  // "local ansisys vterm kind": three hashes in hex, then w at a wait for input, d at a delay.
  std::vector<std::string> pictures;

  void WaitForInput(int64_t timeout_ms, Line* line) override {
    Take(true);
    SimPlatform::WaitForInput(timeout_ms, line);
  }
  // During a pause or an animation the caller's cursor may be wherever the last change left it;
  // what the caller sees must still be the same.
  void DelayMs(int64_t ms) override {
    Take(false);
    SimPlatform::DelayMs(ms);
  }

 private:
  void Take(bool cursor) {
    if (SentToCaller().size() > fed_) {
      const std::string_view more = std::string_view(SentToCaller()).substr(fed_);
      ansisys_.Feed(more);
      vterm_.Feed(more);
      fed_ = SentToCaller().size();
    }
    Hash local, ansisys, vterm;
    const Screen& s = TestDoor().local;
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        local.Add(Seen(s.At(col, row).ch, s.At(col, row).attr));
        ansisys.Add(Seen(ansisys_.At(col, row).ch, ansisys_.At(col, row).attr));
        const VtCell c = vterm_.At(col, row);
        vterm.Add(Seen(c.ch, static_cast<uint8_t>((c.fg & 15) | (c.bg & 7) << 4 | (c.blink ? 0x80 : 0))));
      }
    local.Add(static_cast<uint32_t>(s.WhereX() << 8 | s.WhereY()));
    if (cursor) {
      ansisys.Add(static_cast<uint32_t>(ansisys_.CursorCol() << 8 | ansisys_.CursorRow()));
      vterm.Add(static_cast<uint32_t>(vterm_.CursorCol() << 8 | vterm_.CursorRow()));
    }
    char text[64];
    std::snprintf(text, sizeof text, "%016llx %016llx %016llx %c", static_cast<unsigned long long>(local.h),
                  static_cast<unsigned long long>(ansisys.h), static_cast<unsigned long long>(vterm.h), cursor ? 'w' : 'd');
    // An animation cycles through a few pictures: each is recorded on its first showing.
    const size_t recent = pictures.size() < 16 ? 0 : pictures.size() - 16;
    if (std::find(pictures.begin() + static_cast<std::ptrdiff_t>(recent), pictures.end(), text) == pictures.end()) {
      pictures.push_back(text);
      if (dump != nullptr) Dump(text);
    }
  }

  void Dump(const char* text) {
    std::fprintf(dump, "picture %zu: %s\n", pictures.size(), text);
    const Screen& s = TestDoor().local;
    std::fprintf(dump, "local cursor %d,%d; caller cursor %d,%d / %d,%d\n", s.WhereX(), s.WhereY(),
                 ansisys_.CursorCol(), ansisys_.CursorRow(), vterm_.CursorCol(), vterm_.CursorRow());
    for (int row = 1; row <= 25; ++row) {
      std::string chars, cchars, local, caller;
      for (int col = 1; col <= 80; ++col) {
        const uint16_t l = Seen(s.At(col, row).ch, s.At(col, row).attr);
        const uint16_t c = Seen(ansisys_.At(col, row).ch, ansisys_.At(col, row).attr);
        chars += static_cast<char>(l >> 8 >= 32 && l >> 8 < 127 ? l >> 8 : '#');
        cchars += static_cast<char>(c >> 8 >= 32 && c >> 8 < 127 ? c >> 8 : '#');
        char h[8];
        std::snprintf(h, sizeof h, "%02x", l & 0xFF);
        local += h;
        std::snprintf(h, sizeof h, "%02x", c & 0xFF);
        caller += h + std::string(c == l ? "" : "!");
      }
      std::fprintf(dump, "%2d %s\n   %s\n   %s\n   %s\n", row, chars.c_str(), local.c_str(), cchars.c_str(),
                   caller.c_str());
    }
  }

 public:
  std::FILE* dump = nullptr;

 private:
  size_t fed_ = 0;
  AnsiSysScreen ansisys_;
  VtermScreen vterm_;
};

class PromptScreens : public VisitTest {
 protected:
  // Title, the machine, bets (one refused), spins, a redraw, a shell, more spins, the information
  // screens, no bet, quit.
  std::vector<std::string> Play(uint64_t seed) {
    StartAfresh();
    StoreState(Settings(1000));
    StorePlayer(0, "Ada Lovelace", 5000, 30, kYesterdayText);
    RecordingSim rec;
    rec.SetWallClock(kToday);
    const char* dump = std::getenv("VELLORA_DUMP_PROMPTS");
    if (dump != nullptr && seed == 1) rec.dump = std::fopen(dump, "w");
    const auto keys = [&](const std::string& k) { rec.CallerTypes(k, 20000); };
    keys(" ");
    keys("I ");
    keys("C ");
    keys("Y ");
    keys("H  ");
    keys("?");
    keys("P ");
    keys("B");
    keys("5000\r");
    keys("100\r");
    keys("SSSS");
    keys("R");
    keys("SS");
    rec.ExtendedKey(kScanAltD, 20000);
    keys("SSS");
    keys("B");
    keys("0\r");
    keys("S");
    keys("Q");
    keys("Y ");
    keys("H  ");
    keys("?");
    keys("Q       ");
    SetPlatform(&rec);
    Visit(seed);
    SetPlatform(&door.sim);
    if (rec.dump != nullptr) std::fclose(rec.dump);
    return rec.pictures;
  }
};

TEST_F(PromptScreens, EveryScreenLooksAsRecorded) {
  const std::vector<uint64_t> seeds = {1, 11, 12, 13, 14};
  std::vector<std::vector<std::string>> runs;
  for (const uint64_t seed : seeds) {
    runs.push_back(Play(seed));
    ASSERT_EQ(code, 0);
    ASSERT_GT(runs.back().size(), 20u);
  }
  if (std::getenv("VELLORA_RECORD_PROMPTS") != nullptr) {
    std::filesystem::create_directories(std::filesystem::path(kFixture).parent_path());
    std::ofstream out(kFixture);
    for (size_t i = 0; i < seeds.size(); ++i) {
      out << "seed " << seeds[i] << "\n";
      for (const std::string& p : runs[i]) out << p << "\n";
    }
    GTEST_SKIP() << "recorded " << kFixture;
  }
  std::ifstream in(kFixture);
  ASSERT_TRUE(in) << kFixture;
  std::vector<std::vector<std::string>> want;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("seed ")) {
      want.emplace_back();
    } else if (!want.empty()) {
      want.back().push_back(line);
    }
  }
  ASSERT_EQ(want.size(), seeds.size());
  const char* const kViews[3] = {"the sysop's screen", "the caller's (immediate wrap)", "the caller's (deferred wrap)"};
  for (size_t i = 0; i < seeds.size(); ++i) {
    SCOPED_TRACE("seed " + std::to_string(seeds[i]));
    const size_t n = std::min(want[i].size(), runs[i].size());
    for (size_t k = 0; k < n; ++k) {
      if (want[i][k] == runs[i][k]) continue;
      for (int v = 0; v < 3; ++v)
        EXPECT_EQ(want[i][k].substr(17 * v, 16), runs[i][k].substr(17 * v, 16))
            << kViews[v] << " at wait " << k + 1 << " of " << want[i].size();
      break;
    }
    EXPECT_EQ(want[i].size(), runs[i].size()) << "the visit went another way";
  }
}

}  // namespace
