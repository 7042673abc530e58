// The Billionaires' Club of Hallfame.Dat (200 bytes: five Str[30] names, then five Str[8] dates),
// newest first, with its codec and built-in entries. Pure: no files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kHallOfFameEntries = 5;
constexpr size_t kHallOfFameTableSize = 200;

// Entry i (1-5) is index i - 1; entry 1 is the newest member.
struct HallOfFameTable {
  std::array<std::string, kHallOfFameEntries> Names;
  std::array<std::string, kHallOfFameEntries> Dates;

  bool operator==(const HallOfFameTable&) const = default;
};

HallOfFameTable BuiltInHallOfFame();

// Moves entries 1-4 down to 2-5 (the old entry 5 drops out) and puts the new member at entry 1.
void ShiftInHallOfFame(HallOfFameTable& table, const std::string& name, const std::string& date);

void EncodeHallOfFameTable(const HallOfFameTable& table, uint8_t* out);
HallOfFameTable DecodeHallOfFameTable(const uint8_t* in);
