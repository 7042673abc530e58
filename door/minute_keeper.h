#pragma once

// Whoever keeps the caller's minutes (the game, once play starts; door/ cannot name it): the
// door's one wait calls it at every pass, at least at each whole minute of the clock, so the
// minutes are stored as they are used, a chat's too. It may end the program as any wait may.
class MinuteKeeper {
 public:
  virtual void KeepMinutes() = 0;

 protected:
  ~MinuteKeeper() = default;
};
