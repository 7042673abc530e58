#pragma once

// What the sysop has already been shown this run: one local line per file and problem is enough.
struct SysopNotices {
  bool StateProblemShown = false;
  bool HallProblemShown = false;
  bool PlayerFileWarningShown = false;
  bool JackpotDamageShown = false;
  bool BetLimitUnsetShown = false;
  // The 1-based number of the caller's record when its cash was damage and was not used, until the
  // sysop has been told; 0 if not.
  int DamagedCashRecord = 0;
};
