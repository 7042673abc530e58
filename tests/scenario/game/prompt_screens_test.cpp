// Seeded visits against screens recorded from an earlier build: at every wait for the caller, the
// sysop's screen and the caller's screen (on a terminal that wraps at once after column 80 and on
// one that wraps at the next character) must look as they did then, cursor included. A change to
// how the screens are encoded must not change what anybody sees.
//
// A picture that differs is named (which wait, which screen) with the cells that differ.
// VELLORA_RECORD_PROMPTS=1 writes the fixture afresh instead of checking it; VELLORA_DUMP_PROMPTS=FILE
// writes every picture of the first seed as text, to compare two builds by eye.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "door/output.h"
#include "game/record_store.h"
#include "platform/cp437.h"
#include "records/data_files.h"
#include "tests/scenario/game/visit_fixture.h"
#include "tests/support/ansi_sys_screen.h"
#include "tests/support/test_visit.h"

namespace {

constexpr uint8_t kScanAltD = 0x20;
const std::string kFixture = std::string(VELLORA_FIXTURES) + "/screens/prompt_screens.txt.gz";

// A cell as a person sees it: a blank shows only its background, a full block only its foreground
// and blink.
uint16_t Seen(uint8_t ch, uint8_t attr) {
  if (ch == 0) ch = ' ';
  if (ch == ' ') attr &= 0x70;
  if (ch == 219) attr &= 0x8F;
  return static_cast<uint16_t>(ch << 8 | attr);
}

constexpr int kCols = 80, kRows = 25, kCells = kCols * kRows;
const char* const kViews[3] = {"the sysop's screen", "the caller's (immediate wrap)", "the caller's (deferred wrap)"};
constexpr uint16_t kBlank = ' ' << 8;

// What the three screens show at one wait: the cells as seen, and each cursor (col << 8 | row; 0
// where it is not part of the picture: a caller's cursor during a delay).
struct Picture {
  char kind = 'w';  // w at a wait for input, d at a delay
  std::array<std::array<uint16_t, kCells>, 3> cells{};
  std::array<int, 3> cursor{};
  bool operator==(const Picture&) const = default;
};

// --- The fixture: one line per picture, each view as the runs of cells that changed since the
// same view's last picture (from a blank screen), so a difference can be named cell by cell; the
// deferred-wrap caller's as the runs where it differs from the immediate-wrap caller's.
//   kind cursor cursor cursor|runs|runs|runs      a cursor "col,row" or "-"
//   runs: row,col then ~HH (the colour, whenever it changes) and the characters, runs split by ";"
// Characters above ASCII are their glyphs in UTF-8; control characters, DEL and \ ~ ; | are \HH.
// The file is kept gzipped (zcat shows it).

void AppendChar(uint8_t ch, std::string* out) {
  if (ch >= 32 && ch < 127 && ch != '\\' && ch != '~' && ch != ';' && ch != '|') {
    out->push_back(static_cast<char>(ch));
    return;
  }
  if (ch >= 128) {
    AppendUtf8(Cp437ToUnicode(ch), out);
    return;
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\%02x", ch);
  *out += hex;
}

std::string EncodeView(const std::array<uint16_t, kCells>& before, const std::array<uint16_t, kCells>& now) {
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols;) {
      const int at = row * kCols + col;
      if (before[at] == now[at]) {
        ++col;
        continue;
      }
      // A run goes on across a few unchanged cells: one run costs more than them.
      int end = col + 1;
      for (int k = end; k < kCols && k - end < 4; ++k)
        if (before[row * kCols + k] != now[row * kCols + k]) end = k + 1;
      if (!out.empty()) out += ';';
      out += std::to_string(row + 1) + "," + std::to_string(col + 1);
      int attr = -1;
      for (int k = col; k < end; ++k) {
        const uint16_t cell = now[row * kCols + k];
        if ((cell & 0xFF) != attr) {
          attr = cell & 0xFF;
          char hex[8];
          std::snprintf(hex, sizeof hex, "~%02x", attr);
          out += hex;
        }
        AppendChar(static_cast<uint8_t>(cell >> 8), &out);
      }
      col = end;
    }
  }
  return out;
}

std::string CursorText(int cursor) {
  return cursor == 0 ? "-" : std::to_string(cursor >> 8) + "," + std::to_string(cursor & 0xFF);
}

std::string EncodePicture(const Picture& before, const Picture& now) {
  std::string out(1, now.kind);
  for (int v = 0; v < 3; ++v) out += " " + CursorText(now.cursor[v]);
  // The two callers' screens are nearly always alike: the second is kept as its differences from
  // the first.
  out += "|" + EncodeView(before.cells[0], now.cells[0]);
  out += "|" + EncodeView(before.cells[1], now.cells[1]);
  out += "|" + EncodeView(now.cells[1], now.cells[2]);
  return out;
}

int Hex(std::string_view s, size_t at) {
  return at + 2 <= s.size() ? std::stoi(std::string(s.substr(at, 2)), nullptr, 16) : -1;
}

// Applies one view's runs to `cells`; false when the text is not runs.
bool DecodeView(std::string_view runs, std::array<uint16_t, kCells>* cells) {
  size_t i = 0;
  while (i < runs.size()) {
    int row = 0, col = 0;
    if (std::sscanf(std::string(runs.substr(i, 8)).c_str(), "%d,%d", &row, &col) != 2) return false;
    i = runs.find('~', i);
    if (i == std::string_view::npos || row < 1 || row > kRows || col < 1) return false;
    int attr = 0;
    for (int at = (row - 1) * kCols + col - 1; i < runs.size() && runs[i] != ';';) {
      int ch = static_cast<uint8_t>(runs[i]);
      if (ch == '~') {
        if ((attr = Hex(runs, i + 1)) < 0) return false;
        i += 3;
        continue;
      }
      if (ch == '\\') {
        if ((ch = Hex(runs, i + 1)) < 0) return false;
        i += 3;
      } else if (ch >= 0x80) {
        Utf8Decoder utf8;
        char32_t cp = 0;
        bool again = false;
        auto result = Utf8Decoder::Result::kNeedMore;
        while (i < runs.size() && result == Utf8Decoder::Result::kNeedMore)
          result = utf8.Feed(static_cast<uint8_t>(runs[i++]), &cp, &again);
        if (result != Utf8Decoder::Result::kDone || (ch = Cp437FromUnicode(cp)) < 0x80) return false;
      } else {
        ++i;
      }
      if (at >= row * kCols) return false;
      (*cells)[at++] = static_cast<uint16_t>(ch << 8 | attr);
    }
    if (i < runs.size()) ++i;  // the ";"
  }
  return true;
}

bool DecodePicture(const std::string& line, Picture* picture) {
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    const size_t bar = line.find('|', from);
    parts.push_back(std::string_view(line).substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  if (parts.size() != 4 || parts[0].empty()) return false;
  picture->kind = parts[0][0];
  std::istringstream head{std::string(parts[0].substr(1))};
  for (int v = 0; v < 3; ++v) {
    std::string c;
    int col = 0, row = 0;
    if (!(head >> c)) return false;
    picture->cursor[v] = c == "-" ? 0 : std::sscanf(c.c_str(), "%d,%d", &col, &row) == 2 ? col << 8 | row : -1;
    if (picture->cursor[v] < 0) return false;
  }
  if (!DecodeView(parts[1], &picture->cells[0]) || !DecodeView(parts[2], &picture->cells[1])) return false;
  picture->cells[2] = picture->cells[1];
  return DecodeView(parts[3], &picture->cells[2]);
}

Picture BlankPicture() {
  Picture p;
  for (auto& view : p.cells) view.fill(kBlank);
  return p;
}

std::string CellText(uint16_t cell) {
  std::string ch;
  AppendChar(static_cast<uint8_t>(cell >> 8), &ch);
  char text[32];
  std::snprintf(text, sizeof text, "'%s' in %02x", ch.c_str(), cell & 0xFF);
  return text;
}

std::string RowText(const std::array<uint16_t, kCells>& cells, int row) {
  std::string out;
  for (int col = 0; col < kCols; ++col) {
    const auto ch = static_cast<uint8_t>(cells[(row - 1) * kCols + col] >> 8);
    AppendUtf8(ch < 32 || ch == 127 ? U'·' : Cp437ToUnicode(ch), &out);
  }
  return out;
}

// Where a picture differs from the recorded one: each view, its first few cells, and the row of
// the first as it was and as it is.
std::string Differences(const Picture& want, const Picture& got) {
  std::string out;
  if (want.kind != got.kind)
    out += std::string("  a ") + (got.kind == 'w' ? "wait for input" : "delay") + " where the recording has a " +
           (want.kind == 'w' ? "wait for input" : "delay") + "\n";
  for (int v = 0; v < 3; ++v) {
    int shown = 0, first = -1, count = 0;
    std::string cells;
    for (int at = 0; at < kCells; ++at) {
      if (want.cells[v][at] == got.cells[v][at]) continue;
      ++count;
      if (first < 0) first = at;
      if (shown++ < 5)
        cells += "    cell " + std::to_string(at % kCols + 1) + "," + std::to_string(at / kCols + 1) + ": " +
                 CellText(got.cells[v][at]) + ", recorded " + CellText(want.cells[v][at]) + "\n";
    }
    if (count > 0) {
      out += "  " + std::string(kViews[v]) + ": " + std::to_string(count) + " cells differ\n" + cells;
      const int row = first / kCols + 1;
      out += "    row " + std::to_string(row) + " recorded: " + RowText(want.cells[v], row) + "\n";
      out += "    row " + std::to_string(row) + " now:      " + RowText(got.cells[v], row) + "\n";
    }
    if (want.cursor[v] != got.cursor[v])
      out += "  " + std::string(kViews[v]) + ": the cursor is at " + CursorText(got.cursor[v]) + ", recorded at " +
             CursorText(want.cursor[v]) + "\n";
  }
  return out;
}

// The simulated machine, taking a picture of all three screens whenever the door waits for input.
class RecordingSim : public SimPlatform {
 public:
  std::vector<Picture> pictures;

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
    Picture p;
    p.kind = cursor ? 'w' : 'd';
    const Screen& s = TestDoor().local;
    for (int row = 1; row <= kRows; ++row)
      for (int col = 1; col <= kCols; ++col) {
        const int at = (row - 1) * kCols + col - 1;
        p.cells[0][at] = Seen(s.At(col, row).ch, s.At(col, row).attr);
        p.cells[1][at] = Seen(ansisys_.At(col, row).ch, ansisys_.At(col, row).attr);
        const VtCell c = vterm_.At(col, row);
        p.cells[2][at] = Seen(c.ch, static_cast<uint8_t>((c.fg & 15) | (c.bg & 7) << 4 | (c.blink ? 0x80 : 0)));
      }
    p.cursor[0] = s.WhereX() << 8 | s.WhereY();
    if (cursor) {
      p.cursor[1] = ansisys_.CursorCol() << 8 | ansisys_.CursorRow();
      p.cursor[2] = vterm_.CursorCol() << 8 | vterm_.CursorRow();
    }
    // An animation cycles through a few pictures: each is recorded on its first showing.
    const size_t recent = pictures.size() < 16 ? 0 : pictures.size() - 16;
    if (std::find(pictures.begin() + static_cast<std::ptrdiff_t>(recent), pictures.end(), p) == pictures.end()) {
      pictures.push_back(p);
      if (dump != nullptr) Dump();
    }
  }

  void Dump() {
    std::fprintf(dump, "picture %zu\n", pictures.size());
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
  std::vector<Picture> Play(uint64_t seed) {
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
  std::vector<std::vector<Picture>> runs;
  for (const uint64_t seed : seeds) {
    runs.push_back(Play(seed));
    ASSERT_EQ(code, 0);
    ASSERT_GT(runs.back().size(), 20u);
  }
  if (std::getenv("VELLORA_RECORD_PROMPTS") != nullptr) {
    std::filesystem::create_directories(std::filesystem::path(kFixture).parent_path());
    std::string text;
    for (size_t i = 0; i < seeds.size(); ++i) {
      text += "seed " + std::to_string(seeds[i]) + "\n";
      Picture before = BlankPicture();
      for (const Picture& p : runs[i]) {
        text += EncodePicture(before, p) + "\n";
        before = p;
      }
    }
    gzFile out = gzopen(kFixture.c_str(), "wb9");
    ASSERT_NE(out, nullptr) << kFixture;
    EXPECT_EQ(gzwrite(out, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    EXPECT_EQ(gzclose(out), Z_OK);
    GTEST_SKIP() << "recorded " << kFixture;
  }
  std::string text;
  gzFile in = gzopen(kFixture.c_str(), "rb");
  ASSERT_NE(in, nullptr) << kFixture;
  char chunk[65536];
  for (int n; (n = gzread(in, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  gzclose(in);
  std::istringstream lines(text);
  std::vector<std::vector<std::string>> want;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("seed ")) {
      want.emplace_back();
    } else if (!want.empty()) {
      want.back().push_back(line);
    }
  }
  ASSERT_EQ(want.size(), seeds.size());
  for (size_t i = 0; i < seeds.size(); ++i) {
    SCOPED_TRACE("seed " + std::to_string(seeds[i]));
    Picture recorded = BlankPicture();
    const size_t n = std::min(want[i].size(), runs[i].size());
    for (size_t k = 0; k < n; ++k) {
      ASSERT_TRUE(DecodePicture(want[i][k], &recorded)) << kFixture << ": picture " << k + 1 << " is not readable";
      if (recorded == runs[i][k]) continue;
      ADD_FAILURE() << "picture " << k + 1 << " of " << want[i].size() << " (at a "
                    << (recorded.kind == 'w' ? "wait for input" : "delay") << ") differs:\n"
                    << Differences(recorded, runs[i][k]);
      break;
    }
    EXPECT_EQ(want[i].size(), runs[i].size()) << "the visit went another way";
  }
}

}  // namespace
