#include "records/game_state_record.h"

#include "records/le_int.h"
#include "records/player_record.h"
#include "records/str_field.h"

namespace {
constexpr size_t kOffJackpot = 0;
constexpr size_t kOffBellsOn = 6;
constexpr size_t kOffSecLevel = 8;
constexpr size_t kOffSpare1 = 10;
constexpr size_t kOffSpare2 = 16;
constexpr size_t kOffSpare3 = 22;
constexpr size_t kOffSpare4 = 24;
constexpr size_t kOffBetLimit = 30;
constexpr size_t kOffRandomMaxBet = 34;
constexpr size_t kOffLastDay = 35;

void PutRaw(uint8_t* out, const Real6& r) {
  for (int i = 0; i < kReal6Size; ++i) out[i] = r.bytes[i];
}
Real6 GetRaw(const uint8_t* in) {
  Real6 r;
  for (int i = 0; i < kReal6Size; ++i) r.bytes[i] = in[i];
  return r;
}
}  // namespace

bool EncodeGameState(const GameState& s, uint8_t* out) {
  if (!EncodeReal6(s.Jackpot, out + kOffJackpot)) return false;
  PutInt16(out + kOffBellsOn, s.BellsOn);
  PutInt16(out + kOffSecLevel, s.SecLevel);
  PutRaw(out + kOffSpare1, s.Spare1);
  PutRaw(out + kOffSpare2, s.Spare2);
  PutInt16(out + kOffSpare3, s.Spare3);
  PutRaw(out + kOffSpare4, s.Spare4);
  PutInt32(out + kOffBetLimit, s.BetLimit);
  PutBool(out + kOffRandomMaxBet, s.RandomMaxBet);
  EncodeStr(s.LastDay, kDateLength, out + kOffLastDay);
  return true;
}

GameState DecodeGameState(const uint8_t* in) {
  GameState s;
  s.Jackpot = DecodeReal6(in + kOffJackpot);
  s.BellsOn = GetInt16(in + kOffBellsOn);
  s.SecLevel = GetInt16(in + kOffSecLevel);
  s.Spare1 = GetRaw(in + kOffSpare1);
  s.Spare2 = GetRaw(in + kOffSpare2);
  s.Spare3 = GetInt16(in + kOffSpare3);
  s.Spare4 = GetRaw(in + kOffSpare4);
  s.BetLimit = GetInt32(in + kOffBetLimit);
  s.RandomMaxBet = GetBool(in + kOffRandomMaxBet);
  s.LastDay = DecodeStr(in + kOffLastDay, kDateLength);
  return s;
}
