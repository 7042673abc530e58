// Every record decoder over arbitrary bytes: no crash, and whatever decodes writes back to bytes that
// decode to the same record (a damaged file is read once and then stays as it was read).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "records/game_state_record.h"
#include "records/hall_of_fame_table.h"
#include "records/high_score_table.h"
#include "records/player_record.h"
#include "records/real6.h"
#include "records/str_field.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The input repeated to fill a record image, so every size reaches every decoder.
std::vector<uint8_t> Image(const uint8_t* data, size_t size, size_t n) {
  std::vector<uint8_t> out(n, 0);
  for (size_t i = 0; i < n && size > 0; ++i) out[i] = data[i % size];
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    const auto in = Image(data, size, kPlayerRecordSize);
    const PlayerRecord r = DecodePlayerRecord(in.data());
    Check(r.Name.size() <= kPlayerNameLength && r.LastPlayed.size() <= kDateLength);
    uint8_t out[kPlayerRecordSize];
    Check(EncodePlayerRecord(r, out));  // any stored amount can be stored again
    Check(DecodePlayerRecord(out) == r);
  }
  {
    const auto in = Image(data, size, kGameStateSize);
    const GameState s = DecodeGameState(in.data());
    uint8_t out[kGameStateSize];
    Check(EncodeGameState(s, out));
    Check(DecodeGameState(out) == s);
  }
  {
    const auto in = Image(data, size, kHighScoreTableSize);
    const HighScoreTable t = DecodeHighScoreTable(in.data());
    uint8_t out[kHighScoreTableSize];
    Check(EncodeHighScoreTable(t, out));
    Check(DecodeHighScoreTable(out) == t);
    HighScoreTable copy = t;
    InsertHighScore(copy, DecodeReal6(in.data()), "x");
  }
  {
    const auto in = Image(data, size, kHallOfFameTableSize);
    const HallOfFameTable t = DecodeHallOfFameTable(in.data());
    uint8_t out[kHallOfFameTableSize];
    EncodeHallOfFameTable(t, out);
    Check(DecodeHallOfFameTable(out) == t);
  }
  if (size >= sizeof(double)) {
    // Any double: either refused, or rounded to something that encodes to the same bytes again.
    double v;
    std::memcpy(&v, data, sizeof v);
    uint8_t a[kReal6Size], b[kReal6Size];
    if (EncodeReal6(v, a)) {
      Check(EncodeReal6(DecodeReal6(a), b));
      Check(std::memcmp(a, b, kReal6Size) == 0);
    }
  }
  return 0;
}
