// The record screens and the end-of-play menu: the picture, our own interpreter's reading of the
// bytes and an independent terminal's reading agree cell for cell, and the figures land where the
// screens leave room for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "door/caller_data.h"
#include "door/ending.h"
#include "door/output.h"
#include "game/club.h"
#include "game/info_art.h"
#include "game/info_screens.h"
#include "game/record_store.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "records/hall_of_fame_table.h"
#include "records/high_score_table.h"
#include "termutil/prompts.h"
#include "tests/support/door_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_visit.h"
#include "tests/support/vterm_screen.h"

namespace {

// Checks the record screens and the end-of-play menu by running them on a simulated door and
// reading the result back. Bytes sent to the caller are replayed into a separate terminal
// emulator, while the door's own screen is read directly, so a wrong cell can be traced to one
// side. The tests work on the shared visit and door, which the fixture refills before each one
// with a known player, cash, date and minutes. Screens that pause need their key queued first, and
// the sent bytes are read only once the screen has returned.
class InfoScreenTest : public ::testing::Test {
 protected:
  TempDir dir;
  DoorHarness door{2400};

  void SetUp() override {
    // The visit is reached through TestVisit() and not owned by the fixture, so values set by an
    // earlier test, such as a changed cash figure or name, have to be wiped here.
    TestVisit().records = GameRecords{};
    TestVisit().notices = SysopNotices{};
    SetDataDir(".");
    TestVisit().records.Player.Name = "Ada Lovelace";
    TestVisit().records.Player.Cash = 1000;
    TestVisit().records.Player.LastPlayed = "12/20/26";
    TestDoor().caller.TimeAllowed = 27;
  }

  // Runs a screen that ends at a pause: one key for it.
  void RunWithKey(void (*screen)(Visit&)) {
    // The key must be waiting before the call, because the screen reads it inside the call and
    // nothing can type once it has started.
    door.sim.CallerTypes(" ");
    try {
      screen(TestVisit());
    } catch (const ProgramEnd&) {
      ADD_FAILURE() << "the screen's pause never returned";
    }
  }

  // Columns and rows count from 1. Cells the art leaves unpainted are skipped, since they may
  // still show whatever was there before.
  void ExpectSameEverywhere(const Canvas& art, const VtermScreen& vt, int first_row, int last_row) {
    for (int row = first_row; row <= last_row; ++row)
      for (int col = 1; col <= 80; ++col) {
        const ArtCell& want = art.At(col, row);
        if (!want.painted) continue;
        const Cell local = TestDoor().local.At(col, row);
        EXPECT_TRUE(CellShows(want, local.ch, local.attr))
            << "local " << col << "," << row << ": " << int(local.ch) << "/" << int(local.attr);
        const VtCell remote = vt.At(col, row);
        // The emulator keeps foreground, background and blink apart; packing them into one
        // attribute lets the same comparison serve both terminals.
        EXPECT_TRUE(CellShows(want, remote.ch, Attr(remote.fg, remote.bg, remote.blink)))
            << "caller " << col << "," << row << ": " << int(remote.ch) << " fg " << remote.fg
            << " bg " << remote.bg;
      }
  }
};

TEST_F(InfoScreenTest, ArtLooksTheSameOnBothTerminals) {
  const struct {
    const char* name;
    void (*draw)(Door&);
    Canvas (*art)();
  } screens[] = {{"your info", DrawYourInfoScreen, YourInfoArt},
                 {"high scores", DrawHighScoreScreen, HighScoreArt},
                 {"end of play", DrawEndOfPlayScreen, EndOfPlayArt}};
  VtermScreen vt;  // one caller for all three, as in a visit: each screen drawn over the last
  for (const auto& s : screens) {
    SCOPED_TRACE(s.name);
    // The emulator keeps its picture between rounds, so it must be fed only the new screen's
    // bytes.
    door.sim.ClearSent();
    ResetScreen(TestDoor());
    s.draw(TestDoor());
    DoorPresent(TestDoor());
    vt.Feed(door.sim.SentToCaller());
    ExpectSameEverywhere(s.art(), vt, 1, 23);
  }
}

TEST_F(InfoScreenTest, YourInfoShowsTheFiguresBesideTheLabels) {
  RunWithKey(ShowYourInfo);
  VtermScreen vt;
  DoorPresent(TestDoor());
  vt.Feed(door.sim.SentToCaller());
  // RowText offsets count from 0 but At counts from 1: offset 30 is column 31, which holds the
  // dollar sign, and the first digit stands in column 33.
  EXPECT_EQ(vt.RowText(12).substr(30, 7), "$ 1,000") << vt.Render();
  EXPECT_EQ(vt.At(31, 12).fg, 14);
  EXPECT_EQ(vt.At(33, 12).fg, 9) << "figures in light blue";
  EXPECT_EQ(vt.RowText(10).substr(14, 4), "Name");
  EXPECT_EQ(vt.At(15, 10).fg, 1);
  EXPECT_EQ(vt.RowText(10).substr(26, 1), ":");
  // The trailing blank proves that no further digit follows the 27 set up in the fixture.
  EXPECT_EQ(vt.RowText(14).substr(32, 3), "27 ") << "the minutes left now";
  EXPECT_EQ(vt.RowText(16).substr(32, 8), "12/20/26");
  EXPECT_EQ(vt.RowText(5).substr(31, 17), "Y O U R   I N F O");
  EXPECT_EQ(vt.At(32, 5).fg, 1);
  EXPECT_EQ(vt.At(32, 5).bg, 7);
}

TEST_F(InfoScreenTest, CashBeyondTwoToThe31IsShownExactly) {
  // Above the unsigned 32-bit limit of 4,294,967,295 as well, and the final 1 would vanish in any
  // rounding; a double holds it exactly.
  TestVisit().records.Player.Cash = 5000000001.0;
  RunWithKey(ShowYourInfo);
  VtermScreen vt;
  vt.Feed(door.sim.SentToCaller());
  EXPECT_EQ(vt.RowText(12).substr(30, 15), "$ 5,000,000,001") << vt.Render();
}

TEST_F(InfoScreenTest, HighScoresWithNoQualifyingPlayerShowTheBuiltInTable) {
  // Nobody in the player file: the rebuild leaves the built-in ten.
  RunWithKey(ShowHighScores);
  VtermScreen vt;
  DoorPresent(TestDoor());
  vt.Feed(door.sim.SentToCaller());
  EXPECT_EQ(vt.RowText(12).substr(16, 4), "Tarn") << vt.Render();
  const std::string& sent = door.sim.SentToCaller();
  // If the first and last match are at the same position, there is no second clear.
  EXPECT_EQ(sent.find("\x1b[2J"), sent.rfind("\x1b[2J")) << "cleared once";
  // Offset 49 plus 16 characters covers columns 50 to 65, so the amount is right-aligned with its
  // digits in columns 63 to 65.
  EXPECT_EQ(vt.RowText(12).substr(49, 16), std::string(13, ' ') + "100") << "ends in column 65";
  EXPECT_EQ(vt.At(17, 12).fg, 15) << "place 1 in white";
  EXPECT_EQ(vt.At(17, 13).fg, 9) << "the others in light blue";
  EXPECT_EQ(vt.RowText(21).substr(12, 2), "10");
  EXPECT_EQ(vt.RowText(21).substr(16, 8), "Sable M.");
  EXPECT_EQ(vt.RowText(21).substr(47, 1), "$");
  EXPECT_EQ(vt.RowText(21).substr(62, 3), " 10");
}

TEST_F(InfoScreenTest, EndOfPlayMenuLeavesThePromptFree) {
  DrawEndOfPlayMenu(TestDoor());
  VtermScreen vt;
  DoorPresent(TestDoor());
  vt.Feed(door.sim.SentToCaller());
  const struct {
    int row;
    const char* key;
    const char* label;
  } lines[] = {{8, "H", "High Scores"}, {9, "Y", "Your Info"}, {10, "Q", "Quit to BBS"}};
  for (const auto& l : lines) {
    EXPECT_EQ(vt.RowText(l.row).substr(29, 1), l.key) << vt.Render();
    EXPECT_EQ(vt.RowText(l.row).substr(32, 2), "\xAF\xAF");
    EXPECT_EQ(vt.RowText(l.row).substr(36, std::string(l.label).size()), l.label);
  }
  EXPECT_EQ(vt.RowText(16).substr(30, 2), "\xAF\xAF");
  EXPECT_EQ(vt.RowText(16).substr(34, 5), "     ") << "room for the key at column 35";
  EXPECT_EQ(vt.CursorCol(), 1) << "the cursor after the menu, in light grey";
  EXPECT_EQ(vt.CursorRow(), 22);
}

TEST_F(InfoScreenTest, NamesFromTheFilesReachTheCallerWithoutControlBytes) {
  // A name as a damaged file or a careless board may hold it: an ESC would play on every screen.
  TestVisit().records.HallOfFame = BuiltInHallOfFame();
  // Only the control bytes should go: the printable "[2J" stays behind, giving "Evil[2JName".
  TestVisit().records.HallOfFame.Names[0] = "Evil\x1b[2J\aName";
  RunWithKey(ShowHallOfFame);
  const std::string& sent = door.sim.SentToCaller();
  EXPECT_NE(sent.find("Evil[2JName"), std::string::npos);
  // Looks for ESC right after the name, not ESC alone, because the screen's own colour and cursor
  // sequences contain it too.
  EXPECT_EQ(sent.find("Evil\x1b"), std::string::npos);
  EXPECT_EQ(sent.find('\a'), std::string::npos);
  EXPECT_NE(sent.find("Brisk"), std::string::npos);
}

}  // namespace
