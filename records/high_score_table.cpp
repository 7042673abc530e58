#include "records/high_score_table.h"

#include "records/player_record.h"
#include "records/real6.h"
#include "records/str_field.h"

namespace {
constexpr size_t kNameField = kPlayerNameLength + 1;  // Str[30]
constexpr size_t kOffAmounts = kHighScorePlaces * kNameField;
}  // namespace

HighScoreTable BuiltInHighScores() {
  static const char* const kNames[kHighScorePlaces] = {"Tarn",   "Brisk",  "Jinx",  "Quill", "Sable K.",
                                                       "Wicket", "Corvid", "Flint", "Haze",  "Sable M."};
  HighScoreTable t;
  for (size_t i = 0; i < kHighScorePlaces; ++i) {
    t.Names[i] = kNames[i];
    t.Amounts[i] = static_cast<double>(100 - 10 * i);
  }
  return t;
}

void InsertHighScore(HighScoreTable& t, double cash, const std::string& name) {
  size_t k = 0;
  while (k < kHighScorePlaces && !(t.Amounts[k] <= cash)) ++k;
  if (k == kHighScorePlaces) return;
  for (size_t i = kHighScorePlaces - 1; i > k; --i) {
    t.Names[i] = std::move(t.Names[i - 1]);
    t.Amounts[i] = t.Amounts[i - 1];
  }
  t.Names[k] = name.substr(0, kPlayerNameLength);
  t.Amounts[k] = cash;
}

bool EncodeHighScoreTable(const HighScoreTable& t, uint8_t* out) {
  for (size_t i = 0; i < kHighScorePlaces; ++i) {
    EncodeStr(t.Names[i], kPlayerNameLength, out + i * kNameField);
    if (!EncodeReal6(t.Amounts[i], out + kOffAmounts + i * kReal6Size)) return false;
  }
  return true;
}

HighScoreTable DecodeHighScoreTable(const uint8_t* in) {
  HighScoreTable t;
  for (size_t i = 0; i < kHighScorePlaces; ++i) {
    t.Names[i] = DecodeStr(in + i * kNameField, kPlayerNameLength);
    t.Amounts[i] = DecodeReal6(in + kOffAmounts + i * kReal6Size);
  }
  return t;
}
