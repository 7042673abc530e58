// The top-ten table of HighScor.Dat (370 bytes: ten Str[30] names, then ten Real6 amounts) with its
// codec, the built-in entries and the insert rule. Pure: no files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kHighScorePlaces = 10;
constexpr size_t kHighScoreTableSize = 370;

// Place i (1-10) is index i - 1. Amounts never increase from place 1 to place 10.
struct HighScoreTable {
  std::array<std::string, kHighScorePlaces> Names;
  std::array<double, kHighScorePlaces> Amounts{};

  bool operator==(const HighScoreTable&) const = default;
};

HighScoreTable BuiltInHighScores();

// Puts (name, cash) at the highest place whose amount is at most cash, moving the places below it
// down one and dropping the old place 10. Nothing changes when cash is below every amount.
void InsertHighScore(HighScoreTable& table, double cash, const std::string& name);

// False when an amount cannot be stored (too large).
bool EncodeHighScoreTable(const HighScoreTable& table, uint8_t* out);
HighScoreTable DecodeHighScoreTable(const uint8_t* in);
