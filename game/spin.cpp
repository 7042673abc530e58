#include "game/spin.h"

#include <array>

#include "door/input.h"
#include "game/club.h"
#include "game/play_state.h"
#include "game/random.h"
#include "game/record_store.h"
#include "game/reels.h"
#include "records/game_records.h"

namespace {

constexpr int kReelDelayMs = 300;

void ApplyWinningOutcome(OutcomeId id) {
  if (gPlay.SpinWon) return;  // one outcome per spin
  const Outcome& outcome = OutcomeOf(id);
  const ReelLine line = PickOutcomeReels(outcome, GameRandom());
  gPlay.SpinWon = true;
  gRecords.Player.Cash += SpinCashChange(&outcome, gPlay.CurrentBet, gPlay.RunningJackpot);
  StoreSpinResult();
  DrawReelLine(line);
}

using Operation = void (*)();

// Indexed by OutcomeId, in the order of the odds table.
constexpr std::array<Operation, kWinningOutcomes> kOperations{
    JackpotWin,  FiveCherries, FourCherries, ThreeCherries, TwoCherries, OneCherry,
    FiveLemons,  FourLemons,   ThreeLemons,  TwoLemons,     FiveOranges, FourOranges,
    ThreeOranges, FivePlums,   FourPlums,    FiveBells,
};

}  // namespace

void FiveCherries() { ApplyWinningOutcome(OutcomeId::kFiveCherries); }
void FourCherries() { ApplyWinningOutcome(OutcomeId::kFourCherries); }
void ThreeCherries() { ApplyWinningOutcome(OutcomeId::kThreeCherries); }
void TwoCherries() { ApplyWinningOutcome(OutcomeId::kTwoCherries); }
void OneCherry() { ApplyWinningOutcome(OutcomeId::kOneCherry); }
void FiveLemons() { ApplyWinningOutcome(OutcomeId::kFiveLemons); }
void FourLemons() { ApplyWinningOutcome(OutcomeId::kFourLemons); }
void ThreeLemons() { ApplyWinningOutcome(OutcomeId::kThreeLemons); }
void TwoLemons() { ApplyWinningOutcome(OutcomeId::kTwoLemons); }
void FiveOranges() { ApplyWinningOutcome(OutcomeId::kFiveOranges); }
void FourOranges() { ApplyWinningOutcome(OutcomeId::kFourOranges); }
void ThreeOranges() { ApplyWinningOutcome(OutcomeId::kThreeOranges); }
void FivePlums() { ApplyWinningOutcome(OutcomeId::kFivePlums); }
void FourPlums() { ApplyWinningOutcome(OutcomeId::kFourPlums); }
void FiveBells() { ApplyWinningOutcome(OutcomeId::kFiveBells); }

void DrawReelLine(const ReelLine& line) {
  gPlay.LastLine = line;
  for (int reel = 1; reel <= 5; ++reel) {
    DrawSymbol(line[reel - 1], ReelColumn(reel), kReelRow);
    DoorDelay(kReelDelayMs);
  }
}

void RaiseJackpot() {
  // Added to what the file holds now, so every node's spins count; what the caller sees follows.
  StoreStateChange([](GameState& s) {
    s.Jackpot += kJackpotRise;
    return true;
  });
  gPlay.RunningJackpot = gRecords.State.Jackpot;
}

void LosingSpin() {
  const ReelLine line = PickLosingReels(GameRandom());
  gRecords.Player.Cash -= gPlay.CurrentBet;
  gPlay.SpinWon = false;
  StoreSpinResult();
  DrawReelLine(line);
}

void ApplyDraw(int draw) {
  gPlay.LastDraw = draw;
  if (const Outcome* outcome = OutcomeOfDraw(draw))
    kOperations[static_cast<size_t>(outcome->id)]();
  if (!gPlay.SpinWon) LosingSpin();
}

void SpinDraw() {
  gPlay.SpinWon = false;
  BlankReels();
  RaiseJackpot();
  ApplyDraw(RandomBelow(kDrawNumbers) + 1);
}
