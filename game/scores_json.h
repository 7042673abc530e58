// The scores for a board's web pages as one JSON document (UTF-8), in a shape that stays:
//
// {"format":1,"generated":"2027-01-05T21:05:03+01:00","jackpot":1250000,
//  "top_ten":[{"place":1,"name":"Tarn","cash":100},...],           places 1-10, as the bulletin ranks them
//  "club":[{"entry":1,"name":"Tarn","date":"06/10/93"},...],       newest first, five entries
//  "playing":[{"node":3,"name":"Jo","since":"2027-...","cash":1240},...]}   cash null when not stored
//
// Amounts are whole dollars as JSON numbers; names are the stored code page 437 text in UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/hall_of_fame_table.h"
#include "records/high_score_table.h"

struct PlayingNow {
  int node = 0;
  std::string name;  // code page 437
  int64_t since = 0;
  std::optional<double> cash;
};

struct ScoresDocument {
  int64_t generated = 0;  // seconds since 1970
  double jackpot = 0;
  HighScoreTable top_ten;
  HallOfFameTable club;
  std::vector<PlayingNow> playing;
};

// Text (code page 437) as a JSON string, quotes included.
std::string JsonString(const std::string& cp437);
// Seconds since 1970 as local ISO 8601 time with its offset.
std::string JsonTime(int64_t seconds);
std::string ScoresJson(const ScoresDocument& doc);
