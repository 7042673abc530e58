#include "records/player_record.h"

#include <cmath>

#include "records/le_int.h"
#include "records/str_field.h"

namespace {
constexpr size_t kOffRecordNo = 0;
constexpr size_t kOffName = 2;
constexpr size_t kOffCash = 33;
constexpr size_t kOffMinutes = 39;
constexpr size_t kOffLastPlayed = 41;
constexpr size_t kOffSpare1 = 50;
constexpr size_t kOffSpare2 = 56;
}  // namespace

bool EncodePlayerRecord(const PlayerRecord& r, uint8_t* out) {
  PutInt16(out + kOffRecordNo, r.RecordNo);
  EncodeStr(r.Name, kPlayerNameLength, out + kOffName);
  if (!EncodeReal6(r.Cash, out + kOffCash)) return false;
  PutInt16(out + kOffMinutes, r.MinutesLeft);
  EncodeStr(r.LastPlayed, kDateLength, out + kOffLastPlayed);
  for (int i = 0; i < kReal6Size; ++i) {
    out[kOffSpare1 + i] = r.Spare1.bytes[i];
    out[kOffSpare2 + i] = r.Spare2.bytes[i];
  }
  return true;
}

PlayerRecord DecodePlayerRecord(const uint8_t* in) {
  PlayerRecord r;
  r.RecordNo = GetInt16(in + kOffRecordNo);
  r.Name = DecodeStr(in + kOffName, kPlayerNameLength);
  r.Cash = DecodeReal6(in + kOffCash);
  r.MinutesLeft = GetInt16(in + kOffMinutes);
  r.LastPlayed = DecodeStr(in + kOffLastPlayed, kDateLength);
  for (int i = 0; i < kReal6Size; ++i) {
    r.Spare1.bytes[i] = in[kOffSpare1 + i];
    r.Spare2.bytes[i] = in[kOffSpare2 + i];
  }
  return r;
}

bool AmountIsDamaged(double amount) { return !std::isfinite(amount) || std::fabs(amount) > kLargestPlayableAmount; }
