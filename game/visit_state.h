// One visit of the game: the door it plays on, the caller's records as this node holds them, the
// play state, what the sysop has been shown and the random source. RunGame makes it and hands it
// to every function of the game, as the door hands its Door to the door's functions.
#pragma once

#include "door/clock.h"
#include "door/door.h"
#include "game/play_state.h"
#include "game/random.h"
#include "game/sysop_notices.h"
#include "records/game_records.h"

// It keeps the caller's minutes for the door's waits (game/record_store.cpp).
struct Visit final : MinuteKeeper {
  explicit Visit(Door& on) : door(on) {}
  // The door outlives the visit (its exit handler runs after): it must not call a visit gone.
  ~Visit() { SetMinuteKeeper(door, nullptr); }
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;

  void KeepMinutes() override;

  Door& door;  // made by main before the visit and put back after it
  GameRecords records;
  PlayState play;
  SysopNotices notices;
  GameRandom random;
};
