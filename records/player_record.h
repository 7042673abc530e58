// One caller's record in Vellora.Dat (62 bytes) and its byte codec. Pure: no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "records/real6.h"

constexpr size_t kPlayerRecordSize = 62;
constexpr size_t kPlayerNameLength = 30;  // Name is a Str[30]
constexpr size_t kDateLength = 8;         // LastPlayed and the other dates are Str[8]

struct PlayerRecord {
  int16_t RecordNo = 0;    // the record's own position in the file, counted from 0
  std::string Name;        // at most 30 characters in the file
  double Cash = 0;         // whole dollars
  int16_t MinutesLeft = 0; // minutes of play left for the day in LastPlayed
  std::string LastPlayed;  // MM/DD/YY or "Never"
  Real6 Spare1;            // unused by the game, carried through byte for byte
  Real6 Spare2;

  bool operator==(const PlayerRecord&) const = default;
};

// An amount of money no play can produce: not a finite number, or beyond 10^15 dollars either way.
// A visit starts below the billion of the club, a spin pays at most 100 times a bet of at most a
// million, and the jackpot would need billions of spins to come near that bound. Such an amount in a
// file is damage: it is not used.
constexpr double kLargestPlayableAmount = 1e15;
bool AmountIsDamaged(double amount);

// False when Cash cannot be stored (too large); out is then unspecified.
bool EncodePlayerRecord(const PlayerRecord& record, uint8_t* out);
PlayerRecord DecodePlayerRecord(const uint8_t* in);
