// The encoder on pictures made to hit its hard cases: column 80 and the wrap, long rows, cells
// that must be passed over, unknown screens beneath, every way of ending. Whatever it sends, both
// kinds of terminal must show the picture and leave the cursor where asked.
#include "bench/screens/search_encoder.h"
#include "bench/screens/row_by_row.h"
#include "screens/screen_art.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "tests/unit/screens/two_terminals.h"

namespace {

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}

// Clears the way ResetScreen does, then sends the writes.
std::unique_ptr<TwoTerminals> Play(const EncodedScreen& e, const std::string& before = "\x1b[0;1;37;40m\x1b[2J") {
  auto t = std::make_unique<TwoTerminals>();
  t->Feed(before);
  uint8_t attr = t->ours.Attr();
  t->Feed(WritesToBytes(e.writes, &attr));
  return t;
}

void ExpectDrawn(const EncodeSpec& spec, const EncodedScreen& e, const std::unique_ptr<TwoTerminals>& tp,
                 const std::string& what) {
  const TwoTerminals& t = *tp;
  EXPECT_EQ(Join(ArtMismatches(*spec.art, t, spec.known_blank_from_row)), "") << what;
  EXPECT_EQ(Join(Disagreements(t)), "") << what;
  EXPECT_EQ(t.ours.WhereX(), spec.end_col) << what;
  EXPECT_EQ(t.ours.WhereY(), spec.end_row) << what;
  EXPECT_EQ(t.vt.CursorCol(), spec.end_col) << what;
  EXPECT_EQ(t.vt.CursorRow(), spec.end_row) << what;
  for (const ScreenWrite& w : e.writes) {
    EXPECT_LE(w.text.size(), spec.piece_limit) << what;
    if (w.kind == ScreenWrite::kGoto) continue;
    std::string why;
    EXPECT_TRUE(OnlyArtSequences(w.text, &why)) << what << ": " << why;
  }
  if (!e.writes.empty() && spec.end == CursorEnd::kText) {
    EXPECT_EQ(e.writes.back().kind, ScreenWrite::kPrint);
    EXPECT_TRUE(e.writes.back().text.ends_with("\x1b[0m\x1b[255D"));
  }
  if (!e.writes.empty() && spec.end == CursorEnd::kLine) {
    EXPECT_EQ(e.writes.back().kind, ScreenWrite::kLine);
  }
}

TEST(Encoder, RandomPicturesEveryWayOfEnding) {
  std::mt19937 rng(20261220);
  const uint8_t glyphs[] = {' ', 219, 220, 223, 'x', 196, 179, 250};
  const uint8_t attrs[] = {0x08, 0x78, 0x70, 0x7F, 0x09, 0x19, 0x10, 0x1F, 0xF4, 0x0F, 0x74, 0x07};
  for (int round = 0; round < 60; ++round) {
    Canvas c;
    const int boxes = 1 + static_cast<int>(rng() % 6);
    for (int b = 0; b < boxes; ++b) {
      const int l = 1 + rng() % 80, t = 1 + rng() % 20;
      const int r = std::min(80, l + static_cast<int>(rng() % 40)), bot = std::min(21, t + static_cast<int>(rng() % 6));
      const uint8_t a = attrs[rng() % std::size(attrs)];
      for (int row = t; row <= bot; ++row)
        for (int col = l; col <= r; ++col) {
          const uint8_t ch = glyphs[rng() % std::size(glyphs)];
          const int care = ch == 219 && rng() % 2 ? kCareNoBg : -1;
          c.Put(col, row, ch, rng() % 4 ? a : attrs[rng() % std::size(attrs)], care);
        }
    }
    EncodeSpec spec;
    spec.art = &c;
    spec.last_row = 23;
    switch (round % 4) {
      case 0:
        spec.end = CursorEnd::kLine;
        spec.end_row = 22;
        break;
      case 1:
        spec.end = CursorEnd::kText;
        spec.end_row = 2 + rng() % 21;
        break;
      case 2:
        spec.end = CursorEnd::kAt;
        spec.end_col = 1 + rng() % 80;
        spec.end_row = 2 + rng() % 22;
        spec.goto_allowed = rng() % 2;
        break;
      case 3:
        spec.end = CursorEnd::kAt;
        spec.end_col = 1 + rng() % 70;
        spec.end_row = 23;
        spec.known_blank_from_row = 1 + rng() % 5;  // rows above hold something unknown
        spec.start_row = spec.known_blank_from_row;
        spec.start_attr = -1;
        break;
    }
    const EncodedScreen e = EncodeScreen(spec);
    ASSERT_FALSE(e.writes.empty() && e.bytes == 0 && round % 4 != 2) << round;
    std::string before = "\x1b[0;1;37;40m\x1b[2J";
    if (spec.start_row > 1) {
      // Rubbish above the rows the encoder may rely on, then the cursor where it starts.
      before += "\x1b[0;5;1;31;44m";
      for (int row = 1; row < spec.start_row; ++row) before += std::string(79, '#') + "\r\n";
      before += "\x1b[0;1;33;41m";
    }
    ExpectDrawn(spec, e, Play(e, before), "round " + std::to_string(round));
    EXPECT_LE(e.bytes, EncodeRowByRow(spec).bytes) << round;
  }
}

// Every one of the 256 attributes on one screen, from an unknown colour: more colour states than
// eight bits can number.
TEST(Encoder, AllTwoHundredFiftySixColoursFromAnUnknownStart) {
  Canvas c;
  for (int a = 0; a < 256; ++a) c.Put(1 + a % 64, 2 + a / 64 * 2, static_cast<uint8_t>('A' + a % 26), static_cast<uint8_t>(a));
  EncodeSpec spec;
  spec.art = &c;
  spec.start_attr = -1;
  spec.end = CursorEnd::kText;
  spec.end_row = 12;
  const EncodedScreen e = EncodeScreen(spec);
  ASSERT_FALSE(e.writes.empty());
  ExpectDrawn(spec, e, Play(e, "\x1b[0;1;37;40m\x1b[2J\x1b[0;5;1;33;41m"), "256 colours");
}

// The search works a row at a time and goes over each row again on the way back, so a start
// inside a row (the first row then holds fewer positions than the others) is a case of its own.
TEST(Encoder, StartingInsideARowDrawsTheRest) {
  struct Case {
    int start_col, start_row, start_attr;
    CursorEnd end;
    int end_col, end_row;
    bool goto_allowed;
  };
  const Case cases[] = {
      {2, 1, 0x0F, CursorEnd::kLine, 1, 22, false},   {41, 3, -1, CursorEnd::kText, 1, 18, false},
      {80, 5, -1, CursorEnd::kAt, 34, 23, false},     {79, 1, 0x1E, CursorEnd::kAt, 80, 12, true},
      {33, 10, -1, CursorEnd::kAt, 12, 10, false},    {60, 8, 0x07, CursorEnd::kLine, 1, 9, false},
  };
  std::mt19937 rng(1221);
  const uint8_t attrs[] = {0x08, 0x78, 0x1F, 0xF4, 0x0F, 0x74, 0x07, 0x4E};
  for (const Case& k : cases) {
    const std::string what = "start (" + std::to_string(k.start_col) + "," + std::to_string(k.start_row) + ")";
    Canvas c;
    for (int row = k.start_row; row <= 21; ++row)
      for (int col = row == k.start_row ? k.start_col : 1; col <= 80; ++col)
        if (rng() % 3 == 0) c.Put(col, row, rng() % 2 ? 219 : 'o', attrs[rng() % std::size(attrs)]);
    EncodeSpec spec;
    spec.art = &c;
    spec.known_blank_from_row = k.start_row;
    spec.start_col = k.start_col;
    spec.start_row = k.start_row;
    spec.start_attr = k.start_attr;
    spec.end = k.end;
    spec.end_col = k.end_col;
    spec.end_row = k.end_row;
    spec.goto_allowed = k.goto_allowed;
    const EncodedScreen e = EncodeScreen(spec);
    ASSERT_FALSE(e.writes.empty()) << what;
    std::string before = "\x1b[0;1;37;40m\x1b[2J";
    for (int row = 1; row < k.start_row; ++row) before += "\x1b[0;5;1;31;44m" + std::string(79, '#') + "\r\n";
    // The colour in force is the one the encoder was told of (any, when it was told none).
    before += k.start_attr >= 0 ? AnsiColorSequence(static_cast<uint8_t>(k.start_attr)) : std::string("\x1b[0;1;33;41m");
    before += "\x1b[" + std::to_string(k.start_row) + ";" + std::to_string(k.start_col) + "H";
    ExpectDrawn(spec, e, Play(e, before), what);
  }
}

TEST(Encoder, FullRowsWrapWithoutLineEndsAndColumn80IsAlwaysFollowedByACharacter) {
  Canvas c;
  c.Fill(1, 1, 80, 3, 219, Attr(8, 0));
  c.Fill(1, 22, 80, 22, 219, Attr(8, 0));
  EncodeSpec spec;
  spec.art = &c;
  spec.end = CursorEnd::kText;
  spec.end_row = 22;
  const EncodedScreen e = EncodeScreen(spec);
  ExpectDrawn(spec, e, Play(e), "full rows");
  // Rows 1-3 go out as one stream of 240 blocks: no line end between them.
  std::string all;
  for (const ScreenWrite& w : e.writes) all += w.text;
  EXPECT_NE(all.find(std::string(240, '\xDB')), std::string::npos);
  // Row 23 is not drawn on (it keeps its blanks).
  const auto t = Play(e);
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(t->vt.At(col, 23).ch, ' ');
}

TEST(Encoder, PassesOverCellsThatAlreadyShowTheirPicture) {
  Canvas c;
  c.Text(1, 5, "left", Attr(15, 0));
  c.Text(70, 5, "right", Attr(15, 0));
  c.Fill(20, 5, 60, 5, ' ', Attr(7, 0));  // painted, but blank on black as the cleared screen is
  EncodeSpec spec;
  spec.art = &c;
  spec.end = CursorEnd::kLine;
  spec.end_row = 6;
  const EncodedScreen e = EncodeScreen(spec);
  ExpectDrawn(spec, e, Play(e), "skip");
  std::string all;
  for (const ScreenWrite& w : e.writes) all += w.text;
  EXPECT_NE(all.find("left\x1b[65Cright"), std::string::npos) << all;
}

// A stretch of cleared cells is passed over where the skip is shorter and written where it is
// not, also on the way to an end that lies up and to the right.
TEST(Encoder, BlankStretchesAreWrittenOnlyWhereThatIsShorter) {
  struct Case {
    const char* what;
    int gap;              // blank cells between "ab" and "cd" on row 5
    int end_col, end_row;  // the cursor's end, reached after the art
    const char* expect;   // in the bytes sent
  };
  const Case cases[] = {
      {"five blanks: skipped", 5, 1, 6, "ab\x1b[5Ccd"},
      {"three blanks: written", 3, 1, 6, "ab   cd"},
      {"end two cells ahead, three rows up", 5, 12, 2, "cd  \x1b[A\x1b[A\x1b[A"},
  };
  for (const Case& k : cases) {
    Canvas c;
    c.Text(1, 5, "ab", Attr(15, 0));
    c.Text(3 + k.gap, 5, "cd", Attr(15, 0));
    EncodeSpec spec;
    spec.art = &c;
    spec.end = CursorEnd::kAt;
    spec.end_col = k.end_col;
    spec.end_row = k.end_row;
    const EncodedScreen e = EncodeScreen(spec);
    ExpectDrawn(spec, e, Play(e), k.what);
    std::string all;
    for (const ScreenWrite& w : e.writes) all += w.text;
    EXPECT_NE(all.find(k.expect), std::string::npos) << k.what << ": " << all;
  }
}

// Over rows that cannot be wrapped into (nothing is known of them), each row ends with a line end,
// which puts back the colour in force in full. Bold blinking text then ends its row in light grey
// where the next row wants that (4 bytes to change, 4 fewer to put back), and keeps its colour to
// the end where the next row wants it too.
TEST(Encoder, ARowEndsInTheColourWhoseLineEndIsShorterWhereThatPays) {
  struct Case {
    const char* what;
    uint8_t next_attr;
    std::vector<std::string> lines;  // the writes, each a line end
    int64_t bytes;
  };
  const Case cases[] = {
      {"light grey next", 0x07, {"\x1b[0;1;5mAB\x1b[0m", "cd"}, 60},
      {"the same colour next", 0x8F, {"\x1b[0;1;5mAB", "cd\x1b[0m"}, 64},
  };
  for (const Case& k : cases) {
    Canvas c;
    c.Text(1, 1, "AB", 0x8F);
    c.Text(1, 2, "cd", k.next_attr);
    EncodeSpec spec;
    spec.art = &c;
    spec.known_blank_from_row = 26;
    spec.end = CursorEnd::kLine;
    spec.end_row = 3;
    const EncodedScreen e = EncodeScreen(spec);
    std::vector<std::string> lines;
    for (const ScreenWrite& w : e.writes) {
      EXPECT_EQ(w.kind, ScreenWrite::kLine) << k.what;
      lines.push_back(w.text);
    }
    EXPECT_EQ(lines, k.lines) << k.what;
    EXPECT_EQ(e.bytes, k.bytes) << k.what;
  }
}

TEST(Encoder, LongRowsAreCutIntoWritesOfAtMost111Bytes) {
  Canvas c;
  for (int col = 1; col <= 79; ++col) c.Put(col, 3, 'a' + col % 26, static_cast<uint8_t>(col % 2 ? 0x1E : 0x4F));
  EncodeSpec spec;
  spec.art = &c;
  spec.end = CursorEnd::kLine;
  spec.end_row = 4;
  const EncodedScreen e = EncodeScreen(spec);
  EXPECT_GT(e.writes.size(), 5u);
  ExpectDrawn(spec, e, Play(e), "long row");
  for (size_t limit : {20u, 40u}) {
    spec.piece_limit = limit;
    const EncodedScreen cut = EncodeScreen(spec);
    ExpectDrawn(spec, cut, Play(cut), "limit " + std::to_string(limit));
  }
}

TEST(Encoder, ColourChangesTakeTheShortestAllowedForm) {
  EXPECT_EQ(SgrChange(-1, 0x07), "\x1b[0m");
  EXPECT_EQ(SgrChange(-1, 0x0F), "\x1b[0;1m");
  EXPECT_EQ(SgrChange(-1, 0x78), "\x1b[0;1;30;47m");
  EXPECT_EQ(SgrChange(-1, 0x7F), "\x1b[0;1;47m");
  EXPECT_EQ(SgrChange(-1, 0xC7), "\x1b[0;5;41m");
  EXPECT_EQ(SgrChange(0x78, 0x18), "\x1b[44m");  // the same foreground on blue
  EXPECT_EQ(SgrChange(0x0F, 0x7F), "\x1b[47m");
  EXPECT_EQ(SgrChange(0x09, 0x29), "\x1b[0;1;34;42m");  // green has no background-only form here
  EXPECT_EQ(LineEndBytes(0x07), 22);
  EXPECT_EQ(LineEndBytes(0xFF), 26);
  EXPECT_EQ(GotoBytes(5, 23), 7);
}

TEST(Encoder, FileRowsInTwoPiecesLandOnOneRow) {
  Canvas c;
  c.Fill(1, 2, 7, 2, ' ', Attr(7, 0));
  c.Put(8, 2, ' ', Attr(8, 7));
  c.Fill(9, 2, 60, 2, 220, Attr(8, 7));
  c.Text(20, 2, "Title", Attr(0, 7));
  for (int start : {-1, 0x07, 0x8C}) {
    const FileRow r = EncodeFileRow(c, 2, 60, 30, start);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_TRUE(r.lines[0].ends_with("\x1b[A"));
    EXPECT_TRUE(r.lines[1].starts_with("\x1b[29C"));
    TwoTerminals t;
    // The board shows the file wherever its cursor is; the colour is unknown or the one given.
    const std::string colour = start < 0 ? "\x1b[0;5;1;32;45m" : SgrChange(-1, static_cast<uint8_t>(start));
    t.Feed(colour + "\r\n" + r.lines[0] + "\r\n" + r.lines[1] + "\r\n");
    EXPECT_EQ(Join(ArtMismatches(c, t, 2, 2)), "") << start;
    EXPECT_EQ(t.ours.WhereY(), 3);
    EXPECT_EQ(t.vt.CursorRow(), 3);
  }
}

}  // namespace

namespace {

// The plain encoding the benchmark compares with draws the same pictures (else the comparison
// would flatter the encoder).
TEST(Encoder, PlainRowByRowDrawsTheSameScreens) {
  for (int id = 0; id < kScreenCount; ++id) {
    const EncodeSpec& spec = ScreenSpec(static_cast<ScreenId>(id));
    if (spec.start_row != 1) continue;  // drawn under another screen
    const EncodedScreen plain = EncodeRowByRow(spec);
    const auto t = Play(plain);
    EXPECT_EQ(Join(ArtMismatches(*spec.art, *t)), "") << ScreenName(static_cast<ScreenId>(id));
    EXPECT_EQ(Join(Disagreements(*t)), "") << ScreenName(static_cast<ScreenId>(id));
  }
}

}  // namespace
