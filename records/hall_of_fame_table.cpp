#include "records/hall_of_fame_table.h"

#include "records/player_record.h"
#include "records/str_field.h"

namespace {
constexpr size_t kNameField = kPlayerNameLength + 1;  // Str[30]
constexpr size_t kDateField = kDateLength + 1;        // Str[8]
constexpr size_t kOffDates = kHallOfFameEntries * kNameField;
}  // namespace

HallOfFameTable BuiltInHallOfFame() {
  HallOfFameTable t;
  t.Names = {"Tarn", "Brisk", "Jinx", "Quill", "Pell"};
  t.Dates = {"06/10/93", "06/11/93", "06/12/93", "06/13/93", "06/14/93"};
  return t;
}

void ShiftInHallOfFame(HallOfFameTable& t, const std::string& name, const std::string& date) {
  for (size_t i = kHallOfFameEntries - 1; i > 0; --i) {
    t.Names[i] = std::move(t.Names[i - 1]);
    t.Dates[i] = std::move(t.Dates[i - 1]);
  }
  t.Names[0] = name.substr(0, kPlayerNameLength);
  t.Dates[0] = date.substr(0, kDateLength);
}

void EncodeHallOfFameTable(const HallOfFameTable& t, uint8_t* out) {
  for (size_t i = 0; i < kHallOfFameEntries; ++i) {
    EncodeStr(t.Names[i], kPlayerNameLength, out + i * kNameField);
    EncodeStr(t.Dates[i], kDateLength, out + kOffDates + i * kDateField);
  }
}

HallOfFameTable DecodeHallOfFameTable(const uint8_t* in) {
  HallOfFameTable t;
  for (size_t i = 0; i < kHallOfFameEntries; ++i) {
    t.Names[i] = DecodeStr(in + i * kNameField, kPlayerNameLength);
    t.Dates[i] = DecodeStr(in + kOffDates + i * kDateField, kDateLength);
  }
  return t;
}
