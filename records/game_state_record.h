// The GameState record of Stats.Dat (44 bytes) and its byte codec. Pure: no files. Vellupgrade
// writes this same layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "records/real6.h"

constexpr size_t kGameStateSize = 44;
constexpr double kDefaultJackpot = 50000;

struct GameState {
  double Jackpot = kDefaultJackpot;  // the progressive jackpot as last stored
  int16_t BellsOn = 1;               // 1 = bells on, any other value off
  int16_t SecLevel = 0;              // lowest security level that gets the sysop menu
  Real6 Spare1;
  Real6 Spare2;
  int16_t Spare3 = 0;
  Real6 Spare4;
  int32_t BetLimit = 0;              // largest bet in whole dollars
  bool RandomMaxBet = true;          // draw a new BetLimit on the first visit of each day
  std::string LastDay = "Never";     // the day of the last daily roll

  bool operator==(const GameState&) const = default;
};

// False when Jackpot cannot be stored (too large).
bool EncodeGameState(const GameState& state, uint8_t* out);
GameState DecodeGameState(const uint8_t* in);
