// SLOT_TOP.ANS and BILLIONS.ANS: the lines byte for byte, the screen a board shows from them (our
// interpreter and libvterm alike), names that are long or hostile, and replacing the old files.
#include "records/bulletins.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "door/ending.h"
#include "platform/cp437.h"
#include "records/data_files.h"
#include "records/game_records.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/screens/two_terminals.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  EXPECT_EQ(at, text.size()) << "bytes after the last line end";
  return lines;
}

std::string Times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kG = "\x1b[47m \x1b[40m";
const std::string kL = "\x1b[0;1;30;47m\xDD\x1b[40m";
const std::string kR = "\x1b[0;1;30;47m\xDE\x1b[40m";

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}

TEST(TopTenBulletin, BuiltInTableLineByLine) {
  const std::vector<std::string> lines = Lines(TopTenBulletinText(BuiltInHighScores()));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[11], "       " + kG + Times("\x1b[0;1;30;47m\xDC\x1b[40m", 57) + kG);
  const std::string empty = "       " + kG + kL + std::string(54, ' ') + " " + kR + kG;
  EXPECT_EQ(lines[12], empty);
  EXPECT_EQ(lines[23], empty);
  EXPECT_EQ(lines[13], "       " + kG + kL + "  \x1b[0;1m1 \x1b[0;1;29mTarn" + std::string(26, ' ') +
                           "\x1b[0;1;33m $ \x1b[0;1;29m" + std::string(13, ' ') + "100  " + kR + kG);
  EXPECT_EQ(lines[14], "       " + kG + kL + "  \x1b[0;1m2 \x1b[0;1;34mBrisk" + std::string(25, ' ') +
                           "\x1b[0;1;33m $ \x1b[0;1;34m" + std::string(14, ' ') + "90  " + kR + kG);
  EXPECT_EQ(lines[22], "       " + kG + kL + " \x1b[0;1m10 \x1b[0;1;34mSable M." + std::string(22, ' ') +
                           "\x1b[0;1;33m $ \x1b[0;1;34m" + std::string(14, ' ') + "10  " + kR + kG);
  EXPECT_EQ(lines[24], "       " + kG + Times("\x1b[0;1;30;47m\xDF\x1b[40m", 57) + kG + "\x1b[0m\x1b[255D");
  // The header: eleven file lines for six rows, the first piece of a split row going back up.
  for (int i = 1; i < 11; i += 2) {
    ASSERT_GE(lines[i].size(), 3u);
    EXPECT_EQ(lines[i].substr(lines[i].size() - 3), "\x1b[A") << i;
    EXPECT_EQ(lines[i + 1].substr(0, 2), "\x1b[") << i;
  }
  EXPECT_EQ(lines[10].substr(lines[10].size() - 4), "\x1b[0m");
}

TEST(TopTenBulletin, WhatTheBoardShows) {
  HighScoreTable t = BuiltInHighScores();
  t.Names[2] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";  // 30 characters: no padding at all
  t.Amounts[0] = 1234567890;
  const std::string text = TopTenBulletinText(t);
  EXPECT_NE(text.find("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\x1b[0;1;33m $ "), std::string::npos);
  TwoTerminals term;
  term.Feed(text);
  EXPECT_EQ(Join(Disagreements(term)), "");
  // Header.
  const auto Check = [&](int col, int row, const char* utf8, uint8_t attr) {
    EXPECT_EQ(Join(TextMismatches(term, col, row, utf8, attr)), "") << col << "," << row;
  };
  Check(8, 1, " ▄▄▄", Attr(8, 7));
  Check(66, 1, " ", Attr(8, 7));
  Check(8, 3, " ▌", Attr(8, 7));
  Check(10, 3, "█", Attr(9, 0) & 0x0F);
  Check(12, 3, " ┌", Attr(15, 7));
  Check(61, 3, "┐", Attr(0, 7));
  Check(28, 4, "Vellora Top Ten", Attr(8, 7));
  Check(14, 4, "              ", Attr(0, 7));
  Check(63, 4, " ", Attr(0, 1));
  Check(15, 6, "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄", Attr(9, 1));
  Check(65, 6, "▐ ", Attr(8, 7));
  for (int col = 1; col <= 7; ++col) Check(col, 2, " ", Attr(7, 0));
  // Table: rows 7-20.
  Check(8, 7, " ▄", Attr(8, 7));
  Check(9, 9, "▌", Attr(8, 7));
  Check(12, 9, "1", Attr(15, 0));
  Check(14, 9, "Tarn", Attr(15, 0));
  Check(45, 9, "$", Attr(14, 0));
  Check(47, 9, "   1,234,567,890", Attr(15, 0));
  Check(14, 10, "Brisk", Attr(9, 0));
  Check(58, 10, "   90", Attr(9, 0));
  Check(14, 11, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", Attr(9, 0));
  Check(45, 11, "$", Attr(14, 0));
  Check(11, 18, "10", Attr(15, 0));
  Check(14, 18, "Sable M.", Attr(9, 0));
  Check(61, 18, "10", Attr(9, 0));
  Check(65, 18, "▐ ", Attr(8, 7));
  Check(9, 20, "▀▀▀", Attr(8, 7));
  EXPECT_EQ(term.vt.CursorRow(), 21);
  EXPECT_EQ(term.vt.CursorCol(), 1);
  EXPECT_EQ(term.ours.WhereY(), 21);
  EXPECT_EQ(term.ours.WhereX(), 1);
}

TEST(Bulletins, ControlBytesInNamesNeverReachTheFile) {
  HighScoreTable t = BuiltInHighScores();
  t.Names[0] = "Evil\x1b[2J\x1b[31m\a\x7FName\r\n";
  HallOfFameTable h = BuiltInHallOfFame();
  h.Names[1] = "\x1b[5mBlink";
  h.Dates[1] = "06/\x1b" "11/93";
  for (const std::string& text : {TopTenBulletinText(t), BillionsBulletinText(h)}) {
    EXPECT_EQ(text.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(text.find("\x1b[31m"), std::string::npos);
    EXPECT_EQ(text.find("\x1b[5m"), std::string::npos);
    EXPECT_EQ(text.find('\a'), std::string::npos);
    EXPECT_EQ(text.find('\x7F'), std::string::npos);
    TwoTerminals term;
    term.Feed(text);
    EXPECT_EQ(Join(Disagreements(term)), "");
  }
  const std::string top = TopTenBulletinText(t);
  EXPECT_NE(top.find("\x1b[0;1;29mEvil[2J[31mName" + std::string(15, ' ') + "\x1b[0;1;33m $ "), std::string::npos);
  const std::string club = BillionsBulletinText(h);
  EXPECT_NE(club.find("\x1b[0;1;34m[5mBlink" + std::string(22, ' ') + "\x1b[0;1;33m on \x1b[0;1;34m  06/11/93"),
            std::string::npos);
  EXPECT_EQ(BulletinText(std::string(40, 'x'), 30), std::string(30, 'x'));
  EXPECT_EQ(BulletinText("a\tb\x1f" "c\x80", 30), "abc\x80");  // code page 437 glyphs stay
}

TEST(BillionsBulletin, BuiltInTableLineByLineAndOnScreen) {
  const std::string text = BillionsBulletinText(BuiltInHallOfFame());
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], "\x1b[40m");
  EXPECT_EQ(lines[14].substr(lines[14].size() - 10), "\x1b[0m\x1b[255D");
  EXPECT_EQ(lines[15], std::string(11, ' ') + kG + Times("\x1b[0;1;30;47m\xDC\x1b[40m", 52) + kG);
  const std::string empty = std::string(11, ' ') + kG + kL + std::string(49, ' ') + " " + kR + kG;
  EXPECT_EQ(lines[16], empty);
  EXPECT_EQ(lines[22], empty);
  const char* names[] = {"Tarn", "Brisk", "Jinx", "Quill", "Pell"};
  for (int e = 0; e < 5; ++e) {
    const std::string name = names[e];
    EXPECT_EQ(lines[17 + e], std::string(11, ' ') + kG + kL + "  \x1b[0;1m" + std::to_string(e + 1) + " \x1b[0;1;34m" +
                                 name + std::string(30 - name.size(), ' ') + "\x1b[0;1;33m on \x1b[0;1;34m  06/1" +
                                 std::to_string(e) + "/93  " + kR + kG);
  }
  EXPECT_EQ(lines[23], std::string(11, ' ') + kG + Times("\x1b[0;1;30;47m\xDF\x1b[40m", 52) + kG + "\x1b[0m\x1b[255D");
  for (int i = 1; i < 15; i += 2) EXPECT_EQ(lines[i].substr(lines[i].size() - 3), "\x1b[A") << i;

  TwoTerminals term;
  term.Feed(text);
  EXPECT_EQ(Join(Disagreements(term)), "");
  const auto Check = [&](int col, int row, const char* utf8, uint8_t attr) {
    EXPECT_EQ(Join(TextMismatches(term, col, row, utf8, attr)), "") << col << "," << row;
  };
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(term.vt.At(col, 1).ch, ' ');
  Check(12, 2, " ▄", Attr(8, 7));
  Check(65, 2, " ", Attr(8, 7));
  Check(29, 5, "Last FIVE Members of", Attr(0, 7));
  Check(24, 6, "Vellora Billionaires' Club", Attr(0, 7));
  Check(16, 4, " ┌", Attr(15, 7));
  Check(62, 5, " ", Attr(0, 1));
  Check(19, 8, "▄", Attr(9, 1));
  Check(62, 8, "▄", Attr(9, 1));
  Check(13, 11, "▌", Attr(8, 7));
  Check(16, 11, "1", Attr(15, 0));
  Check(18, 11, "Tarn", Attr(9, 0));
  Check(49, 11, "on", Attr(14, 0));
  Check(54, 11, "06/10/93", Attr(9, 0));
  Check(16, 15, "5", Attr(15, 0));
  Check(54, 15, "06/14/93", Attr(9, 0));
  Check(64, 15, "▐ ", Attr(8, 7));
  EXPECT_EQ(term.vt.CursorRow(), 18);
  EXPECT_EQ(term.ours.WhereY(), 18);
}

// A board that shows a bulletin under other text scrolls it in; a terminal fills each new row with
// the background in force at the line feed, so every line end must be on black.
TEST(Bulletins, ScrolledInUnderOtherTextNothingRightOfTheFrameTurnsGrey) {
  const struct {
    const char* name;
    std::string text;
    int rows, right_col;
  } cases[] = {{"SLOT_TOP", TopTenBulletinText(BuiltInHighScores()), 20, 66},
               {"BILLIONS", BillionsBulletinText(BuiltInHallOfFame()), 17, 65}};
  for (const auto& c : cases) {
    std::string before;
    for (int i = 0; i < 30; ++i) before += "a line the board showed earlier\r\n";
    TwoTerminals term;
    term.Feed(before + c.text);
    // The bulletin's rows end just above the cursor row (25).
    for (int row = 25 - c.rows; row <= 24; ++row)
      for (int col = c.right_col + 1; col <= 80; ++col) {
        ASSERT_EQ(term.vt.At(col, row).bg, 0) << c.name << " " << col << "," << row;
        ASSERT_EQ(term.vt.At(col, row).ch, ' ') << c.name << " " << col << "," << row;
      }
  }
}

class BulletinFiles : public ::testing::Test {
 protected:
  void SetUp() override { SetDataDir(dir.path()); }
  void TearDown() override { SetDataDir("."); }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  TempDir dir;
  GameRecords records;  // the tables a run holds
};

TEST_F(BulletinFiles, WrittenFromTheTablesInMemoryReplacingWhateverSpellingIsThere) {
  dir.Write("slot_top.ans", "an old bulletin");
  records.HighScores.Names[0] = "Winner";
  EXPECT_FALSE(WriteTopTenBulletin(records.HighScores));
  EXPECT_FALSE(WriteBillionsBulletin(records.HallOfFame));
  EXPECT_EQ(dir.Read("slot_top.ans"), TopTenBulletinText(records.HighScores));
  EXPECT_EQ(dir.Read("BILLIONS.ANS"), BillionsBulletinText(records.HallOfFame));
  EXPECT_EQ(Names(), (std::vector<std::string>{"BILLIONS.ANS", "slot_top.ans"}));
  // Again over a longer old file: nothing of the old one is left behind.
  dir.Write("BILLIONS.ANS", std::string(5000, 'z'));
  EXPECT_FALSE(WriteBillionsBulletin(records.HallOfFame));
  EXPECT_EQ(dir.Read("BILLIONS.ANS"), BillionsBulletinText(records.HallOfFame));
}

TEST_F(BulletinFiles, TheNewCopyKeepsThePermissionsTheSysopGaveTheOldOne) {
  namespace fs = std::filesystem;
  const std::string path = dir.Write("SLOT_TOP.ANS", "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write | fs::perms::others_read);
  EXPECT_FALSE(WriteTopTenBulletin(records.HighScores));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, fs::perms(0664));
  EXPECT_EQ(dir.Read("SLOT_TOP.ANS"), TopTenBulletinText(records.HighScores));
}

TEST_F(BulletinFiles, CopiesLeftByKilledNodesStopNobody) {
  dir.Write("SLOT_TOP.ANS", "the previous bulletin");
  // What a node killed mid-write leaves, under the names this process would pick next, and under
  // the node-number name older releases used.
  std::filesystem::create_directory(dir.path() + "/SLOT_TOP.ANS.1.new");
  for (int k = 0; k < 64; ++k)
    std::filesystem::create_directory(dir.path() + "/.SLOT_TOP.ANS." + std::to_string(::getpid()) + "." +
                                      std::to_string(k) + ".tmp");
  EXPECT_FALSE(WriteTopTenBulletin(records.HighScores));
  EXPECT_EQ(dir.Read("SLOT_TOP.ANS"), TopTenBulletinText(records.HighScores));
}

TEST_F(BulletinFiles, AFailedReplaceIsFatalAndLeavesNoHalfFile) {
  // The bulletin's own name is a directory that cannot be replaced by a file.
  std::filesystem::create_directory(dir.path() + "/BILLIONS.ANS");
  dir.Write("BILLIONS.ANS/keep", "x");
  const RecordError error = WriteBillionsBulletin(records.HallOfFame);
  EXPECT_EQ(error.operation, "replace");
  EXPECT_EQ(DisplayName(error.path), "BILLIONS.ANS");
  EXPECT_EQ(Names(), (std::vector<std::string>{"BILLIONS.ANS"}));
}

}  // namespace

namespace {

// Boards page the bulletins line by line: from the built-in tables, the bytes are those an earlier
// release wrote, every one.
TEST(Bulletins, BuiltInTablesGiveTheKeptFilesByteForByte) {
  const auto read = [](const char* name) {
    std::FILE* f = std::fopen((std::string(VELLORA_FIXTURES) + "/records/" + name).c_str(), "rb");
    std::string s;
    if (f == nullptr) return s;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
    return s;
  };
  EXPECT_EQ(TopTenBulletinText(BuiltInHighScores()), read("SLOT_TOP.ANS"));
  EXPECT_EQ(BillionsBulletinText(BuiltInHallOfFame()), read("BILLIONS.ANS"));
}

}  // namespace
