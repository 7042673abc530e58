// The byte forms of the data files: Real6, Str[N], and the record codecs against hand-made files.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "records/game_state_record.h"
#include "records/hall_of_fame_table.h"
#include "records/high_score_table.h"
#include "records/player_record.h"
#include "records/real6.h"
#include "records/str_field.h"
#include "tests/unit/records/records_test_util.h"

namespace {

std::string Bytes(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

std::string Encoded(double v) {
  uint8_t out[6];
  EXPECT_TRUE(EncodeReal6(v, out)) << v;
  return Hex(Bytes(out, 6));
}

struct Real6Case {
  double value;
  const char* bytes;  // file order
};

TEST(Real6, ExamplesEncodeAndDecodeExactly) {
  const Real6Case cases[] = {
      {0, "00 00 00 00 00 00"},          {10, "84 00 00 00 00 20"},
      {100, "87 00 00 00 00 48"},        {1000, "8A 00 00 00 00 7A"},
      {50000, "90 00 00 00 50 43"},      {-10, "84 00 00 00 00 A0"},
      {1, "81 00 00 00 00 00"},          {0.5, "80 00 00 00 00 00"},
      {1234567, "95 00 00 38 B4 16"},    {1e9, "9E 00 00 28 6B 6E"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encoded(c.value), c.bytes) << c.value;
    uint8_t in[6];
    for (int i = 0; i < 6; ++i) in[i] = static_cast<uint8_t>(std::stoi(std::string(c.bytes + 3 * i, 2), nullptr, 16));
    EXPECT_EQ(DecodeReal6(in), c.value) << c.bytes;
  }
}

TEST(Real6, RoundsToFortyBitsHalfAwayFromZero) {
  const double two40 = std::ldexp(1.0, 40);
  struct {
    double in, out;
  } cases[] = {
      {two40 + 1, two40 + 2},            // exactly half: away from zero
      {two40 + 3, two40 + 4},            // half again, upwards in magnitude
      {-(two40 + 1), -(two40 + 2)},      // the sign does not change the direction
      {two40 + 2, two40 + 2},            // representable
      {std::ldexp(1.0, 41) - 1, std::ldexp(1.0, 41)},  // carry into the exponent
      {1e12 + 0.25, 1e12},               // below half
      {123456789012.0, 123456789012.0},  // whole dollars of this size are exact
  };
  for (const auto& c : cases) {
    double rounded = 0;
    ASSERT_TRUE(RoundToReal6(c.in, &rounded)) << c.in;
    EXPECT_EQ(rounded, c.out) << std::hexfloat << c.in;
  }
}

TEST(Real6, UnderflowIsZeroAndOverflowIsRefused) {
  EXPECT_EQ(Encoded(std::ldexp(1.0, -130)), "00 00 00 00 00 00");
  EXPECT_EQ(Encoded(std::ldexp(1.0, -128)), "01 00 00 00 00 00");  // the smallest there is
  EXPECT_EQ(Encoded(std::ldexp(1.0, 126)), "FF 00 00 00 00 00");
  uint8_t out[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_FALSE(EncodeReal6(std::ldexp(1.0, 127), out));
  EXPECT_FALSE(EncodeReal6(std::ldexp(2.0, 126) - std::ldexp(1.0, 86), out));  // rounds up past the top
  EXPECT_FALSE(EncodeReal6(std::numeric_limits<double>::infinity(), out));
  EXPECT_FALSE(EncodeReal6(std::numeric_limits<double>::quiet_NaN(), out));
  EXPECT_EQ(out[0], 9);  // left alone on failure
}

TEST(Real6, ZeroExponentIsZeroWhateverFollows) {
  const uint8_t garbage[6] = {0, 0xFF, 0x12, 0x34, 0x56, 0xFF};
  EXPECT_EQ(DecodeReal6(garbage), 0.0);
}

TEST(StrField, CutsPadsAndClampsTheLength) {
  uint8_t out[9];
  std::memset(out, 0xEE, sizeof out);
  EncodeStr("07/01/93xyz", 8, out);
  EXPECT_EQ(Bytes(out, 9), std::string("\x08" "07/01/93", 9));
  EncodeStr("Never", 8, out);
  EXPECT_EQ(Bytes(out, 9), std::string("\x05Never\0\0\0", 9));
  EXPECT_EQ(DecodeStr(out, 8), "Never");
  const uint8_t damaged[9] = {200, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  EXPECT_EQ(DecodeStr(damaged, 8), "ABCDEFGH");
}

// A player file made by hand from the byte examples, as the old program writes it.
TEST(PlayerRecordCodec, ReadsAndWritesTheOldFileBitForBit) {
  const std::string file = Fixture("two_players.dat");
  ASSERT_EQ(file.size(), 124u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  const PlayerRecord a = DecodePlayerRecord(bytes);
  const PlayerRecord b = DecodePlayerRecord(bytes + 62);
  EXPECT_EQ(a.RecordNo, 0);
  EXPECT_EQ(a.Name, "Red Fox");
  EXPECT_EQ(a.Cash, 1000);
  EXPECT_EQ(a.MinutesLeft, 30);
  EXPECT_EQ(a.LastPlayed, "Never");
  EXPECT_EQ(a.Spare1.ToDouble(), 10);
  EXPECT_EQ(b.RecordNo, 1);
  EXPECT_EQ(b.Name, "Tarn Hollow");
  EXPECT_EQ(b.Cash, 50000);
  EXPECT_EQ(b.MinutesLeft, 12);
  EXPECT_EQ(b.LastPlayed, "07/01/93");
  uint8_t out[124];
  ASSERT_TRUE(EncodePlayerRecord(a, out));
  ASSERT_TRUE(EncodePlayerRecord(b, out + 62));
  EXPECT_EQ(Hex(Bytes(out, 124)), Hex(file));  // the spare with garbage under a zero exponent too
}

TEST(GameStateCodec, ReadsAndWritesTheFortyFourBytes) {
  const std::string file = Fixture("stats46.dat");
  ASSERT_EQ(file.size(), 46u);
  const GameState s = DecodeGameState(reinterpret_cast<const uint8_t*>(file.data()));
  EXPECT_EQ(s.Jackpot, 100);
  EXPECT_EQ(s.BellsOn, 2);
  EXPECT_EQ(s.SecLevel, 10);
  EXPECT_EQ(s.Spare1.ToDouble(), 10);
  EXPECT_EQ(s.Spare3, 7);
  EXPECT_EQ(s.BetLimit, 5000);
  EXPECT_FALSE(s.RandomMaxBet);
  EXPECT_EQ(s.LastDay, "07/01/93");
  uint8_t out[44];
  ASSERT_TRUE(EncodeGameState(s, out));
  EXPECT_EQ(Hex(Bytes(out, 44)), Hex(file.substr(0, 44)));
  GameState fresh;
  ASSERT_TRUE(EncodeGameState(fresh, out));
  EXPECT_EQ(Hex(Bytes(out, 11)), "90 00 00 00 50 43 01 00 00 00 00");
  EXPECT_EQ(out[34], 1);
  EXPECT_EQ(Bytes(out + 35, 6), "\x05Never");
}

TEST(TableCodecs, BuiltInTablesLayOutAsTwoArrays) {
  uint8_t hs[kHighScoreTableSize];
  ASSERT_TRUE(EncodeHighScoreTable(BuiltInHighScores(), hs));
  EXPECT_EQ(Bytes(hs, 5), "\x04Tarn");
  EXPECT_EQ(Bytes(hs + 9 * 31, 9), "\x08Sable M.");
  EXPECT_EQ(Hex(Bytes(hs + 310, 6)), "87 00 00 00 00 48");       // 100 at place 1
  EXPECT_EQ(Hex(Bytes(hs + 310 + 54, 6)), "84 00 00 00 00 20");  // 10 at place 10
  EXPECT_EQ(DecodeHighScoreTable(hs), BuiltInHighScores());

  uint8_t hof[kHallOfFameTableSize];
  EncodeHallOfFameTable(BuiltInHallOfFame(), hof);
  EXPECT_EQ(Bytes(hof + 4 * 31, 5), "\x04Pell");
  EXPECT_EQ(Bytes(hof + 155, 9), "\x08" "06/10/93");
  EXPECT_EQ(Bytes(hof + 155 + 36, 9), "\x08" "06/14/93");
  EXPECT_EQ(DecodeHallOfFameTable(hof), BuiltInHallOfFame());
}

}  // namespace
