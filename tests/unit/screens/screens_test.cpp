// Every fixed screen, run through the door on the simulated line: the description, our
// interpreter's reading of the bytes sent and libvterm's reading agree cell for cell, and the
// screen leaves the cursor and colour where the game expects them.
#include "screens/screens.h"

#include <gtest/gtest.h>

#include <string>

#include "bench/screens/row_by_row.h"
#include "door/output.h"
#include "screens/screen_art.h"
#include "tests/support/door_harness.h"
#include "tests/support/test_visit.h"
#include "tests/unit/screens/two_terminals.h"

namespace {

// One row of the table behind both the parameterised tests and CellsTheTablesGive. Columns and
// rows count from 1, as on the terminal, so a position used as an index into a row's text needs 1
// taken off.
struct ScreenCase {
  ScreenId id;
  void (*draw)(Door&);
  int col, row;      // cursor afterwards
  // The value packs foreground in the low four bits, background in the next three and blink on
  // top, so 0x0F is bright white on black. No packed colour is negative, which leaves -1 free to
  // switch the check off.
  int attr;          // colour afterwards, -1 where the game sets its own before writing
  Rect prompt;       // where a PAUSE prompt is drawn over the art
};

// A default Rect ends at column -1 and starts at 0, so Holds() is false for any cell: nothing is
// skipped in the art comparison, and the check of the prompt's brackets does not run.
constexpr Rect kNoPrompt{};
// Both ends are inclusive and the prompt is 13 cells wide: a three-cell bracket, a blank, the five
// letters of PAUSE, a blank and the second bracket. PromptAt(50, 19) therefore covers columns 50
// to 62 of row 19.
constexpr Rect PromptAt(int col, int row) { return Rect{col, row, col + 12, row}; }

// On the rows with a prompt, the expected cursor is the prompt's own first cell, so moving a
// prompt means changing both places. The come-back-tomorrow screen is absent because it is drawn
// beneath another notice, and has a test of its own further down.
const ScreenCase kCases[] = {
    {ScreenId::kSlotMachine, DrawSlotMachine, 1, 22, 0x0F, kNoPrompt},
    {ScreenId::kPayoffChart, DrawPayoffChart, 50, 19, 0x0F, PromptAt(50, 19)},
    {ScreenId::kJackpot, DrawJackpot, 33, 23, 0x01, PromptAt(33, 23)},
    {ScreenId::kInstructions, DrawInstructions, 33, 20, 0x0F, PromptAt(33, 20)},
    {ScreenId::kTitleBanner, DrawTitleBanner, 1, 21, 0x0F, kNoPrompt},
    {ScreenId::kMainMenuSysop, DrawMainMenuSysop, 1, 20, 0x0F, kNoPrompt},
    {ScreenId::kMainMenuPlayer, DrawMainMenuPlayer, 1, 21, -1, kNoPrompt},
    {ScreenId::kSysopMenu, DrawSysopMenu, 1, 20, -1, kNoPrompt},
    {ScreenId::kSettingEntry, DrawSettingEntry, 1, 12, -1, kNoPrompt},
    {ScreenId::kHallOfFame, DrawHallOfFame, 1, 22, 0x0F, kNoPrompt},
    {ScreenId::kBillionaireNotice, DrawBillionaireNotice, 1, 14, 0x0F, kNoPrompt},
    {ScreenId::kOutOfTime, DrawOutOfTime, 1, 10, 0x0F, kNoPrompt},
    {ScreenId::kOutOfMoney, DrawOutOfMoney, 1, 10, 0x0F, kNoPrompt},
    {ScreenId::kWritingBulletins, DrawWritingBulletins, 1, 9, 0x0F, kNoPrompt},
    {ScreenId::kMaxBetNotice, DrawMaxBetNotice, 1, 15, -1, kNoPrompt},
};

// Runs `draw` for a remote caller and returns the bytes sent; a caller key is waiting for the
// screens that end with a PAUSE.
std::string Sent(DoorHarness& h, void (*draw)(Door&)) {
  h.sim.CallerBytes(" ", 100);
  // Forgets what the harness recorded earlier, so the result holds this drawing alone. A test that
  // draws twice on one harness must join the two results itself to rebuild what the caller
  // received.
  h.sim.ClearSent();
  draw(TestDoor());
  // The record is read after this call, so anything it sends still counts as part of the screen.
  // Reading before it could miss the tail of the drawing.
  DoorPresent(TestDoor());
  return h.sim.SentToCaller();
}

// An empty list gives an empty string, so comparing the result with "" passes when there is no
// mismatch and otherwise prints the reported cells, one to a line.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}

// The fixture holds no state. Each test body builds its own harness and terminals, so the cases do
// not depend on the order they run in.
class EveryScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(EveryScreen, ThreeReadingsAgreeAndTheCursorEndsWhereTheGameWritesNext) {
  const ScreenCase& sc = GetParam();
  DoorHarness h(2400);
  const std::string bytes = Sent(h, sc.draw);
  TwoTerminals t;
  t.Feed(bytes);

  // The prompt's rectangle is left out because PAUSE overwrites the art there. Outside it, a cell
  // the canvas does not paint must be blank on black, so stray output beyond the picture fails
  // too.
  EXPECT_EQ(Join(ArtMismatches(ScreenCanvas(sc.id), t, 1, 25, sc.prompt)), "") << ScreenName(sc.id);
  // This comparison has no skipped rectangle, so it also covers the prompt's cells: the canvas
  // cannot vouch for them, but the two terminals must still show them alike.
  EXPECT_EQ(Join(Disagreements(t)), "") << ScreenName(sc.id);
  // The cursor is checked on both because they wrap differently: after a character in column 80
  // ours is already on the next row, while libvterm waits for another character. A screen that
  // stopped there without placing the cursor would leave the two apart.
  EXPECT_EQ(t.ours.WhereX(), sc.col);
  EXPECT_EQ(t.ours.WhereY(), sc.row);
  EXPECT_EQ(t.vt.CursorCol(), sc.col);
  EXPECT_EQ(t.vt.CursorRow(), sc.row);
  // This is the colour in force after the last byte, which the game's next text inherits, not the
  // colour of a particular cell. It is read from our interpreter alone.
  if (sc.attr >= 0) {
    EXPECT_EQ(t.ours.Attr(), sc.attr) << ScreenName(sc.id);
  }

  // The sysop's screen (window rows 1-23) shows what the caller sees there.
  {
    for (int row = 1; row <= 23; ++row)
      for (int col = 1; col <= 80; ++col) {
        // The local cell comes from the door's own screen and the remote one from the bytes sent,
        // so this catches a drawing that reaches one side and not the other.
        const Cell local = TestDoor().local.At(col, row), remote = t.ours.At(col, row);
        ASSERT_EQ(local.ch, remote.ch) << col << "," << row;
        // Characters must match everywhere, but colour is compared on non-blank cells alone. That
        // is looser than Disagreements(), which still compares background and blink on blanks.
        if (local.ch != ' ') {
          ASSERT_EQ(local.attr, remote.attr) << col << "," << row;
        }
      }
    // The cursors can be compared directly because no case in the table ends below row 23, the
    // window's last row. A prompt on row 24 breaks this equality and is handled in the
    // ComeBackTomorrow test.
    EXPECT_EQ(TestDoor().local.WhereX(), sc.col);
    EXPECT_EQ(TestDoor().local.WhereY(), sc.row);
  }
  if (sc.prompt.col2 > 0) {
    // The row's text holds one byte per cell and counts from 0, hence the minus 1. For a prompt at
    // column 50 the slice starts at index 49; its bytes 0-2 are columns 50-52 and bytes 10-12 are
    // columns 60-62. 0xFE is the CP437 small square. The word between is left alone because it is
    // animated.
    const std::string row = t.vt.RowText(sc.prompt.row1).substr(sc.prompt.col1 - 1, 13);
    EXPECT_EQ(row.substr(0, 3), "[\xFE]");
    EXPECT_EQ(row.substr(10, 3), "[\xFE]");
  }
}

// Only what an ANSI.SYS-era terminal knows: CUP, relative moves, SGR, EL and the clear, CR, LF and
// BS; and never more than the whole-screen search encoding of the same picture sent as written.
TEST_P(EveryScreen, SendsOnlyAnsiSysSequencesAndFewerBytesThanTheSearchEncoder) {
  const ScreenCase& sc = GetParam();
  DoorHarness h(2400);
  const std::string bytes = Sent(h, sc.draw);
  // A hand-written scan: a plain byte advances by one, and a sequence advances to its final byte.
  // In "\x1b[7;20H" the inner loop passes over "7;20" and stops on H, six bytes after the start.
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Plain char may be signed, and CP437 line and block characters lie above 127. Without the
    // cast they would be negative and fail the test for 32 and above.
    const uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (c != 27) {
      EXPECT_TRUE(c >= 32 || c == '\r' || c == '\n' || c == '\b') << ScreenName(sc.id) << ": byte " << int(c);
      continue;
    }
    // ASSERT rather than EXPECT, because the following lines index past the ESC: a sequence cut
    // off at the end of the output has to stop the test here.
    ASSERT_LT(i + 1, bytes.size());
    ASSERT_EQ(bytes[i + 1], '[') << ScreenName(sc.id);
    size_t j = i + 2;
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
    ASSERT_LT(j, bytes.size()) << ScreenName(sc.id) << ": unfinished sequence";
    // Parameters are limited to digits and semicolons, so a private sequence such as "\x1b[?25h"
    // stops the scan at the question mark, which is not in this list, and is reported.
    EXPECT_NE(std::string("HABCDmKJ").find(bytes[j]), std::string::npos) << ScreenName(sc.id) << ": " << bytes[j];
    // Leaves i on the final byte, and the loop's own increment then steps past it. Otherwise the
    // parameters would be scanned again as if they were text.
    i = j;
  }
  if (sc.prompt.col2 == 0) {
    EXPECT_LT(static_cast<int64_t>(bytes.size()), ScreenEncoding(sc.id).bytes) << ScreenName(sc.id);
  }
}

TEST_P(EveryScreen, TheSearchEncoderIsNeverWorseThanPlainRowByRow) {
  const ScreenCase& sc = GetParam();
  const EncodeSpec& spec = ScreenSpec(sc.id);
  // Both figures are computed by encoders, with no door or simulated line involved. A tie passes,
  // since row by row may already be the shortest form for a simple picture.
  EXPECT_LE(ScreenEncoding(sc.id).bytes, EncodeRowByRow(spec).bytes) << ScreenName(sc.id);
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryScreen, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and requires them to be unique, so two screens must not have
                           // names that differ in punctuation alone.
                           std::string n = ScreenName(info.param.id);
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// The come-back-tomorrow screen is drawn under the out-of-time or out-of-money notice, with its
// PAUSE on row 24 of the caller's screen, frames and all; the sysop's window, which ends at row 23,
// shows it on that row.
TEST(ComeBackTomorrow, DrawnUnderTheNoticeWithItsPauseOnRow24) {
  // Each notice gets a fresh harness, so the second pass starts without the first one's output or
  // cursor.
  for (void (*notice)(Door&) : {DrawOutOfTime, DrawOutOfMoney}) {
    DoorHarness h(2400);
    const std::string first = Sent(h, notice);
    const std::string second = Sent(h, DrawComeBackTomorrow);
    TwoTerminals t;
    // Both drawings go to one pair of terminals in the order sent, because the second relies on
    // the notice already being on the screen and on the cursor it left behind.
    t.Feed(first + second);
    const ScreenId id = notice == DrawOutOfTime ? ScreenId::kOutOfTime : ScreenId::kOutOfMoney;
    // The screen is split between two canvases: rows 1-9 must still show the notice, and rows
    // 10-25 the screen drawn under it. The table has both notices leaving the cursor at column 1
    // of row 10, where the second part begins.
    EXPECT_EQ(Join(ArtMismatches(ScreenCanvas(id), t, 1, 9)), "");
    EXPECT_EQ(Join(ArtMismatches(ScreenCanvas(ScreenId::kComeBackTomorrow), t, 10, 25, PromptAt(34, 24))), "");
    EXPECT_EQ(Join(Disagreements(t)), "");
    EXPECT_EQ(t.ours.WhereX(), 34);
    EXPECT_EQ(t.ours.WhereY(), 24);
    EXPECT_EQ(t.vt.CursorCol(), 34);
    EXPECT_EQ(t.vt.CursorRow(), 24);
    EXPECT_EQ(t.ours.Attr(), 0x0F);
    // The whole prompt, brackets and the animated word, on one row, and nothing of it on row 23.
    const std::string prompt = t.vt.RowText(24).substr(33, 13);
    // The 13 bytes divide into four for the bracket and blank, five for the word and four for the
    // blank and bracket: offsets 0-3, 4-8 and 9-12.
    EXPECT_EQ(prompt.substr(0, 4), "[\xFE] ");
    EXPECT_EQ(prompt.substr(9, 4), " [\xFE]");
    std::string word = prompt.substr(4, 5);
    // The animation may have left any mixture of capitals and small letters, so the word is folded
    // to capitals before it is compared.
    for (char& c : word) c = static_cast<char>(toupper(c));
    EXPECT_EQ(word, "PAUSE");
    EXPECT_EQ(t.vt.RowText(23), std::string(80, ' '));
    EXPECT_EQ(t.vt.RowText(25), std::string(80, ' '));
    // The sysop's copy, on the window's last row.
    EXPECT_EQ(TestDoor().local.WhereY(), 23);
    // Columns 34-46 are the same 13 cells as on the caller's row 24, gathered from row 23 of the
    // local window. Only the word is folded, so the brackets and blanks must match exactly.
    std::string local;
    for (int col = 34; col <= 46; ++col) local += static_cast<char>(TestDoor().local.At(col, 23).ch);
    std::string local_word = local.substr(4, 5);
    for (char& c : local_word) c = static_cast<char>(toupper(c));
    EXPECT_EQ(local.substr(0, 4) + local_word + local.substr(9, 4), "[\xFE] PAUSE [\xFE]");
  }
}

TEST(SlotMachine, RowTwentyThreeIsLeftForTheStatusBarAndNothingReachesRow24) {
  DoorHarness h(2400);
  TwoTerminals t;
  t.Feed(Sent(h, DrawSlotMachine));
  // The art fills row 22 through column 80, so this also shows that the wrap after its last cell
  // brought nothing onto the rows below.
  for (int row = 23; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      EXPECT_EQ(t.vt.At(col, row).ch, ' ');
      // A blank on a coloured background is still visible, so testing the character alone would
      // not prove the row empty.
      EXPECT_EQ(t.vt.At(col, row).bg, 0);
    }
}

// Cells the screens' own tables give, held against both readings.
struct Spot {
  // Spots for a screen that has no row in kCases are not tested, since the test walks that table
  // and picks the spots by id.
  ScreenId id;
  int col, row;
  // UTF-8 text, converted to CP437 before comparing, so one character is one cell however many
  // bytes it takes here. It runs to the right from col and must end by column 80. A run of spaces
  // checks the background across an area.
  const char* text;
  uint8_t attr;
};

// Short form for the table below. A(15, 7) is 0x7F, bright white on light grey, and A(4, 7, true)
// is 0xF4, the same grey under blinking red.
constexpr uint8_t A(int fg, int bg, bool blink = false) { return Attr(fg, bg, blink); }

// A sample written out by hand, independent of the canvases: an error in a canvas would pass the
// art comparison, because the screen would be wrong in the same way, but it fails here. Order does
// not matter; the groups are for the reader.
const Spot kSpots[] = {
    // Slot machine: the idle letters SLOTS, the control panel, the light bar, the frame.
    {ScreenId::kSlotMachine, 7, 7, "╓─────┐", A(15, 7)},
    {ScreenId::kSlotMachine, 7, 8, "║", A(15, 7)},
    {ScreenId::kSlotMachine, 7, 9, "╙─────┐", A(15, 7)},
    {ScreenId::kSlotMachine, 13, 10, "│", A(15, 7)},
    {ScreenId::kSlotMachine, 7, 11, "╙─────┘", A(15, 7)},
    {ScreenId::kSlotMachine, 22, 7, "╥", A(15, 7)},
    {ScreenId::kSlotMachine, 22, 10, "║", A(15, 7)},
    {ScreenId::kSlotMachine, 22, 11, "╨─────┘", A(15, 7)},
    {ScreenId::kSlotMachine, 37, 9, "║     │", A(15, 7)},
    {ScreenId::kSlotMachine, 37, 11, "╙─────┘", A(15, 7)},
    {ScreenId::kSlotMachine, 52, 7, "╓──╥──┐", A(15, 7)},
    {ScreenId::kSlotMachine, 55, 10, "║", A(15, 7)},
    {ScreenId::kSlotMachine, 55, 11, "╨", A(15, 7)},
    {ScreenId::kSlotMachine, 67, 9, "╙─────┐", A(15, 7)},
    {ScreenId::kSlotMachine, 73, 10, "│", A(15, 7)},
    {ScreenId::kSlotMachine, 65, 6, "┌──────────", A(15, 7)},
    {ScreenId::kSlotMachine, 76, 6, "┐", A(0, 7)},
    {ScreenId::kSlotMachine, 65, 12, "└", A(15, 7)},
    {ScreenId::kSlotMachine, 66, 12, "──────────┘", A(0, 7)},
    {ScreenId::kSlotMachine, 22, 16, "Current Bet  ═══  $", A(8, 7)},
    {ScreenId::kSlotMachine, 17, 16, "»»»", A(15, 7)},
    {ScreenId::kSlotMachine, 61, 16, "«««", A(15, 7)},
    {ScreenId::kSlotMachine, 22, 18, "Current Cash", A(8, 7)},
    {ScreenId::kSlotMachine, 32, 17, "Which", A(0, 7)},
    {ScreenId::kSlotMachine, 39, 17, "»»»»»", A(15, 7)},
    {ScreenId::kSlotMachine, 12, 19, "B - Change Bet    R - Redraw Screen    Q - Quit    S - Spin", A(0, 7)},
    {ScreenId::kSlotMachine, 71, 19, " ", A(0, 7)},
    {ScreenId::kSlotMachine, 1, 2, "██████████████████████████████████████████████████████████████████████████████", A(8, 7)},
    {ScreenId::kSlotMachine, 79, 2, "██", A(8, 0)},
    {ScreenId::kSlotMachine, 3, 5, "█▀▀▀▀▀▀▀▀▀▀▀▀▀▀█", A(2, 0)},
    {ScreenId::kSlotMachine, 78, 13, "█", A(2, 0)},
    {ScreenId::kSlotMachine, 1, 22, "████████████████████████████████████████████████████████████████████████████████", A(8, 0)},
    {ScreenId::kSlotMachine, 5, 21, " ", A(0, 0)},
    {ScreenId::kSlotMachine, 78, 16, "  ", A(0, 0)},
    // Payoff chart rows and legend.
    {ScreenId::kPayoffChart, 14, 4, "Θ", A(4, 7)},
    {ScreenId::kPayoffChart, 16, 4, "x x x x", A(0, 7)},
    {ScreenId::kPayoffChart, 26, 4, "x x x x", A(0, 7)},
    {ScreenId::kPayoffChart, 34, 4, "Θ", A(4, 7)},
    {ScreenId::kPayoffChart, 40, 4, "2", A(5, 7)},
    {ScreenId::kPayoffChart, 41, 4, " : ", A(0, 7)},
    {ScreenId::kPayoffChart, 44, 4, "1", A(5, 7)},
    {ScreenId::kPayoffChart, 48, 5, "■ ■ ■ ■ ■", A(14, 7)},
    {ScreenId::kPayoffChart, 59, 5, "25", A(5, 7)},
    {ScreenId::kPayoffChart, 62, 5, ":", A(0, 7)},
    {ScreenId::kPayoffChart, 64, 5, "1", A(5, 7)},
    {ScreenId::kPayoffChart, 20, 8, "Θ Θ Θ Θ Θ", A(4, 7)},
    {ScreenId::kPayoffChart, 38, 8, "100", A(5, 7)},
    {ScreenId::kPayoffChart, 48, 8, "≡ ≡ ≡ ≡ ≡", A(8, 7)},
    {ScreenId::kPayoffChart, 59, 8, "JackPot", A(5, 7)},
    {ScreenId::kPayoffChart, 14, 12, "∞ ∞ ∞ ∞", A(14, 7)},
    {ScreenId::kPayoffChart, 39, 12, "20", A(5, 7)},
    {ScreenId::kPayoffChart, 50, 12, "Θ", A(4, 7)},
    {ScreenId::kPayoffChart, 53, 12, "=", A(0, 7)},
    {ScreenId::kPayoffChart, 56, 12, "Cherry", A(4, 7)},
    {ScreenId::kPayoffChart, 57, 13, "Lemon", A(14, 7)},
    {ScreenId::kPayoffChart, 50, 14, "o", A(6, 7)},
    {ScreenId::kPayoffChart, 56, 14, "Orange", A(6, 7)},
    {ScreenId::kPayoffChart, 58, 15, "Plum", A(5, 7)},
    {ScreenId::kPayoffChart, 50, 16, "■", A(14, 7)},
    {ScreenId::kPayoffChart, 58, 16, "Bell", A(14, 7)},
    {ScreenId::kPayoffChart, 59, 17, "Bar", A(8, 7)},
    {ScreenId::kPayoffChart, 26, 15, "x x", A(0, 7)},
    {ScreenId::kPayoffChart, 30, 15, "o o o", A(6, 7)},
    {ScreenId::kPayoffChart, 20, 20, "° ° ° ° °", A(5, 7)},
    {ScreenId::kPayoffChart, 14, 9, "                                                    ", A(0, 7)},
    {ScreenId::kPayoffChart, 2, 1, "████████████████████████████████████████████████████████████████████████████", A(9, 7)},
    {ScreenId::kPayoffChart, 2, 23, "██████████", A(9, 7)},
    {ScreenId::kPayoffChart, 12, 23, "███████████████████████████████████████████████████████████████", A(1, 0)},
    {ScreenId::kPayoffChart, 72, 4, "███", A(1, 0)},
    {ScreenId::kPayoffChart, 8, 10, " ", A(0, 7)},
    {ScreenId::kPayoffChart, 9, 2, "┌", A(0, 7)},
    {ScreenId::kPayoffChart, 70, 2, "┐", A(15, 7)},
    {ScreenId::kPayoffChart, 12, 3, "┌", A(15, 7)},
    // Jackpot art.
    {ScreenId::kJackpot, 18, 6, "$", A(14, 7)},
    {ScreenId::kJackpot, 22, 6, "─┬─", A(4, 7, true)},
    {ScreenId::kJackpot, 25, 6, "·", A(15, 7)},
    {ScreenId::kJackpot, 26, 6, "╓──┐ ╓──┐ ╥ ┌", A(4, 7, true)},
    {ScreenId::kJackpot, 41, 6, "╥──┐ ╓──┐ ╓─╥─┐", A(4, 7, true)},
    {ScreenId::kJackpot, 36, 7, "╟─┴┐ ╟──┘ ║", A(4, 7, true)},
    {ScreenId::kJackpot, 61, 7, "$", A(14, 7)},
    {ScreenId::kJackpot, 27, 8, "¢", A(8, 7)},
    {ScreenId::kJackpot, 58, 8, "o", A(4, 7, true)},
    {ScreenId::kJackpot, 42, 9, "╥", A(2, 7)},
    {ScreenId::kJackpot, 39, 10, "╔══╝", A(2, 7)},
    {ScreenId::kJackpot, 37, 11, "╔═╣", A(2, 7)},
    {ScreenId::kJackpot, 54, 11, "╓┴┐", A(14, 7)},
    {ScreenId::kJackpot, 32, 12, "▄███▄", A(4, 7)},
    {ScreenId::kJackpot, 31, 13, "███████", A(4, 7)},
    {ScreenId::kJackpot, 40, 13, "▄███▄", A(4, 7)},
    {ScreenId::kJackpot, 31, 14, "▀█████▀ ███████", A(4, 7)},
    {ScreenId::kJackpot, 39, 15, "▀█████▀", A(4, 7)},
    {ScreenId::kJackpot, 41, 16, "▀▀▀", A(4, 7)},
    {ScreenId::kJackpot, 62, 16, "·", A(15, 7)},
    {ScreenId::kJackpot, 67, 6, "██", A(1, 0)},
    {ScreenId::kJackpot, 18, 19, "███████████████████████████████████████████████████", A(1, 0)},
    {ScreenId::kJackpot, 8, 1, " ▄", A(8, 7)},
    {ScreenId::kJackpot, 16, 5, "┌", A(0, 7)},
    {ScreenId::kJackpot, 14, 4, "┌", A(15, 7)},
    // Instructions.
    {ScreenId::kInstructions, 7, 3, "Playing Vellora is simple, place a Bet and spin the machine.", A(8, 7)},
    {ScreenId::kInstructions, 42, 4, "S", A(15, 7)},
    {ScreenId::kInstructions, 41, 4, "[", A(8, 7)},
    {ScreenId::kInstructions, 8, 5, "Q", A(15, 7)},
    {ScreenId::kInstructions, 31, 5, "$1", A(15, 7)},
    {ScreenId::kInstructions, 33, 5, ",", A(8, 7)},
    {ScreenId::kInstructions, 34, 5, "000", A(15, 7)},
    {ScreenId::kInstructions, 11, 6, "30", A(15, 7)},
    {ScreenId::kInstructions, 57, 6, "HAVE 30", A(15, 7)},
    {ScreenId::kInstructions, 18, 10, "JackPOT", A(15, 7)},
    {ScreenId::kInstructions, 66, 10, "$50,000", A(15, 7)},
    {ScreenId::kInstructions, 27, 11, "SPINS", A(15, 7)},
    {ScreenId::kInstructions, 17, 14, "(", A(15, 7)},
    {ScreenId::kInstructions, 18, 14, "s", A(8, 7)},
    {ScreenId::kInstructions, 19, 14, ")", A(15, 7)},
    {ScreenId::kInstructions, 27, 15, "TEN", A(15, 7)},
    {ScreenId::kInstructions, 8, 19, "R", A(15, 7)},
    {ScreenId::kInstructions, 20, 21, "Thank you for playing Vellora, and Enjoy!", A(15, 7)},
    {ScreenId::kInstructions, 77, 4, " ", A(0, 1)},
    {ScreenId::kInstructions, 8, 23, "▄", A(9, 1)},
    {ScreenId::kInstructions, 77, 23, "▄", A(9, 1)},
    {ScreenId::kInstructions, 78, 23, "█", A(9, 0)},
    {ScreenId::kInstructions, 2, 23, "██████", A(9, 0)},
    // Menus.
    {ScreenId::kMainMenuSysop, 30, 8, "P", A(0, 7)},
    {ScreenId::kMainMenuSysop, 32, 8, "»»", A(15, 7)},
    {ScreenId::kMainMenuSysop, 36, 8, "Play Vellora", A(8, 7)},
    {ScreenId::kMainMenuSysop, 30, 11, "C", A(0, 7)},
    {ScreenId::kMainMenuSysop, 36, 12, "Your Information", A(8, 7)},
    {ScreenId::kMainMenuSysop, 30, 13, "S", A(0, 7)},
    {ScreenId::kMainMenuSysop, 36, 14, "Quit Vellora", A(8, 7)},
    {ScreenId::kMainMenuSysop, 31, 17, "»»", A(0, 7)},
    {ScreenId::kMainMenuSysop, 34, 17, " ", A(0, 7)},
    {ScreenId::kMainMenuSysop, 65, 6, "█", A(1, 0)},
    {ScreenId::kMainMenuSysop, 18, 19, "████████████████████████████████████████████████", A(1, 0)},
    {ScreenId::kMainMenuPlayer, 30, 11, "─── ─ ─ ∙ ·· ∙ ─ ─ ───", A(8, 7)},
    {ScreenId::kMainMenuPlayer, 30, 12, "C", A(0, 7)},
    {ScreenId::kMainMenuPlayer, 36, 13, "Your Information", A(8, 7)},
    {ScreenId::kMainMenuPlayer, 30, 14, "Q", A(0, 7)},
    {ScreenId::kSysopMenu, 36, 8, "Change Bet Limit", A(8, 7)},
    {ScreenId::kSysopMenu, 30, 9, "S", A(0, 7)},
    {ScreenId::kSysopMenu, 36, 10, "Randomized MaxBet", A(8, 7)},
    {ScreenId::kSysopMenu, 30, 11, "── ─ ─ ∙ · · ∙ ─ ─ ──", A(8, 7)},
    {ScreenId::kSysopMenu, 30, 13, "?", A(0, 7)},
    {ScreenId::kSysopMenu, 36, 13, "This Menu", A(8, 7)},
    {ScreenId::kSettingEntry, 31, 9, "»»", A(0, 7)},
    {ScreenId::kSettingEntry, 17, 7, "                                              ", A(0, 7)},
    {ScreenId::kSettingEntry, 16, 6, "┌", A(0, 7)},
    {ScreenId::kSettingEntry, 63, 8, "┘", A(15, 7)},
    {ScreenId::kSettingEntry, 65, 10, "█", A(1, 0)},
    {ScreenId::kTitleBanner, 22, 17, "The Ultimate in Online Slot Machines!", A(0, 7)},
    {ScreenId::kTitleBanner, 16, 13, "                                                ", A(0, 7)},
    // Hall of fame and notices.
    {ScreenId::kHallOfFame, 20, 4, "Last FIVE players to win a BILLION Bux", A(15, 7)},
    {ScreenId::kHallOfFame, 17, 4, " ", A(0, 7)},
    {ScreenId::kHallOfFame, 61, 4, " ", A(0, 1)},
    {ScreenId::kHallOfFame, 20, 6, "▄", A(9, 1)},
    {ScreenId::kHallOfFame, 14, 2, "█", A(9, 0)},
    {ScreenId::kHallOfFame, 13, 7, "▄", A(8, 7)},
    {ScreenId::kHallOfFame, 12, 12, " ▌", A(8, 7)},
    {ScreenId::kHallOfFame, 64, 12, "▐ ", A(8, 7)},
    {ScreenId::kHallOfFame, 23, 9, "Name", A(15, 0)},
    {ScreenId::kHallOfFame, 51, 9, "Date", A(15, 0)},
    {ScreenId::kHallOfFame, 16, 11, "1", A(15, 0)},
    {ScreenId::kHallOfFame, 16, 19, "5", A(15, 0)},
    {ScreenId::kHallOfFame, 19, 11, "                              ", A(0, 0)},
    {ScreenId::kHallOfFame, 13, 21, "▀", A(8, 7)},
    {ScreenId::kBillionaireNotice, 22, 5, "You have won over $1,000,000,000...", A(0, 7)},
    {ScreenId::kBillionaireNotice, 22, 7, "The game will now be re-rolled and", A(0, 7)},
    {ScreenId::kBillionaireNotice, 24, 8, "your name will be added to the", A(0, 7)},
    {ScreenId::kBillionaireNotice, 30, 9, "Billionaires' Club.", A(0, 7)},
    {ScreenId::kBillionaireNotice, 33, 11, "Please Wait!", A(9, 7)},
    {ScreenId::kBillionaireNotice, 17, 3, "█", A(9, 7)},
    {ScreenId::kOutOfTime, 33, 5, "Sorry, You're", A(0, 7)},
    {ScreenId::kOutOfTime, 34, 6, "Outta Time!", A(0, 7)},
    {ScreenId::kOutOfTime, 62, 5, "██", A(1, 0)},
    {ScreenId::kOutOfTime, 22, 8, "█", A(1, 0)},
    {ScreenId::kOutOfMoney, 34, 6, "Outta Money", A(0, 7)},
    {ScreenId::kWritingBulletins, 26, 5, "Please Hold, Writing Bulletins", A(0, 7)},
    {ScreenId::kWritingBulletins, 66, 5, " ", A(0, 1)},
    {ScreenId::kWritingBulletins, 18, 7, "▄", A(9, 1)},
    {ScreenId::kWritingBulletins, 13, 3, "█", A(9, 7)},
    {ScreenId::kMaxBetNotice, 29, 11, "The MAXIMUM bet is....", A(0, 7)},
    {ScreenId::kMaxBetNotice, 21, 12, "                                       ", A(0, 7)},
    {ScreenId::kMaxBetNotice, 62, 11, "██", A(1, 0)},
    {ScreenId::kMaxBetNotice, 15, 8, " ▄", A(8, 7)},
};

TEST(ScreenTables, CellsTheTablesGive) {
  for (const ScreenCase& sc : kCases) {
    DoorHarness h(2400);
    TwoTerminals t;
    // Each screen is drawn once and all its spots are read from that one picture. Spots inside a
    // prompt's rectangle would meet the prompt and not the art.
    t.Feed(Sent(h, sc.draw));
    for (const Spot& s : kSpots)
      if (s.id == sc.id) {
        EXPECT_EQ(Join(TextMismatches(t, s.col, s.row, s.text, s.attr)), "")
            << ScreenName(s.id) << " at " << s.col << "," << s.row;
      }
  }
}

TEST(ScreenTables, TitleLogoStaysInItsArea) {
  // Reads the canvas directly, with no door or terminal, so a failure here points at the art and
  // not at the way it was sent.
  const Canvas& c = ScreenCanvas(ScreenId::kTitleBanner);
  int letters = 0;
  // Scans the panel, columns 16-63 of rows 5-16, which is larger than the logo's own area of
  // columns 23-58 and rows 5-12. The margin is what lets a letter that strays outside be noticed.
  // The slogan on row 17 lies below the scan.
  for (int row = 5; row <= 16; ++row)
    for (int col = 16; col <= 63; ++col) {
      const ArtCell& a = c.At(col, row);
      if (a.ch == ' ') continue;
      EXPECT_TRUE(row <= 12 && col >= 23 && col <= 58) << col << "," << row;
      EXPECT_EQ(a.attr, Attr(0, 7));
      ++letters;
    }
  // Without a minimum, an empty canvas would pass the loop above, since blanks are skipped.
  EXPECT_GT(letters, 60);
  // Something is drawn in the first and last column and row of the area.
  auto any = [&](int c1, int r1, int c2, int r2) {
    // Corners are inclusive, so a strip one cell wide or high is a valid area. The search stops at
    // the first non-blank cell.
    for (int row = r1; row <= r2; ++row)
      for (int col = c1; col <= c2; ++col)
        if (c.At(col, row).ch != ' ') return true;
    return false;
  };
  // With the bounds checked above, one mark on each of the four edges fixes the logo's extent
  // exactly: it can be neither larger nor smaller than the area.
  EXPECT_TRUE(any(23, 5, 23, 12));
  EXPECT_TRUE(any(58, 5, 58, 12));
  EXPECT_TRUE(any(23, 5, 58, 5));
  EXPECT_TRUE(any(23, 12, 58, 12));
}

// The R command draws the machine again over reel tiles: every cell is the art's again.
TEST(SlotMachine, RedrawRepaintsEveryCell) {
  DoorHarness h(2400);
  const std::string first = Sent(h, DrawSlotMachine);
  // Twelve X's in bright red on blue from column 20 of row 7, then four Y's from column 40 of row
  // 15. The colour is not reset afterwards, so the redraw must also set its own.
  std::string scribble = "\x1b[7;20H\x1b[0;1;31;44mXXXXXXXXXXXX\x1b[15;40HYYYY";
  // Goes through the door so that its idea of the cursor and colour matches the caller's before
  // the redraw.
  DoorWrite(TestDoor(), scribble);
  const std::string again = Sent(h, DrawSlotMachine);
  TwoTerminals t;
  // Sent() clears the record before drawing, so the scribble is put back by hand between the two
  // drawings. If the redraw passed over a cell it took to be unchanged, an X or Y would survive
  // and be reported against the canvas.
  t.Feed(first + scribble + again);
  EXPECT_EQ(Join(ArtMismatches(ScreenCanvas(ScreenId::kSlotMachine), t)), "");
}

}  // namespace
