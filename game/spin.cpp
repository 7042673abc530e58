#include "game/spin.h"

#include <array>

#include "door/input.h"
#include "game/club.h"
#include "game/play_state.h"
#include "game/random.h"
#include "game/record_store.h"
#include "game/reels.h"
#include "game/visit_state.h"
#include "records/game_records.h"

namespace {

constexpr int kReelDelayMs = 300;

void ApplyWinningOutcome(Visit& visit, OutcomeId id) {
  if (visit.play.SpinWon) return;  // one outcome per spin
  const Outcome& outcome = OutcomeOf(id);
  const ReelLine line = PickOutcomeReels(outcome, visit.random.engine);
  visit.play.SpinWon = true;
  const double won = SpinCashChange(&outcome, visit.play.CurrentBet, visit.play.RunningJackpot);
  visit.records.Player.Cash += won;
  visit.play.SpinNet += won;
  StoreSpinResult(visit);
  DrawReelLine(visit, line);
}

using Operation = void (*)(Visit&);

// Indexed by OutcomeId, in the order of the odds table.
constexpr std::array<Operation, kWinningOutcomes> kOperations{
    JackpotWin,  FiveCherries, FourCherries, ThreeCherries, TwoCherries, OneCherry,
    FiveLemons,  FourLemons,   ThreeLemons,  TwoLemons,     FiveOranges, FourOranges,
    ThreeOranges, FivePlums,   FourPlums,    FiveBells,
};

}  // namespace

void FiveCherries(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kFiveCherries); }
void FourCherries(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kFourCherries); }
void ThreeCherries(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kThreeCherries); }
void TwoCherries(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kTwoCherries); }
void OneCherry(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kOneCherry); }
void FiveLemons(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kFiveLemons); }
void FourLemons(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kFourLemons); }
void ThreeLemons(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kThreeLemons); }
void TwoLemons(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kTwoLemons); }
void FiveOranges(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kFiveOranges); }
void FourOranges(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kFourOranges); }
void ThreeOranges(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kThreeOranges); }
void FivePlums(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kFivePlums); }
void FourPlums(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kFourPlums); }
void FiveBells(Visit& visit) { ApplyWinningOutcome(visit, OutcomeId::kFiveBells); }

void DrawReelLine(Visit& visit, const ReelLine& line) {
  visit.play.LastLine = line;
  for (int reel = 1; reel <= 5; ++reel) {
    DrawSymbol(visit.door, line[reel - 1], ReelColumn(reel), kReelRow);
    DoorDelay(visit.door, kReelDelayMs);
  }
}

void RaiseJackpot(Visit& visit) {
  // Added to what the file holds now, so every node's spins count; what the caller sees follows.
  StoreStateChange(visit, [](GameState& s) {
    s.Jackpot += kJackpotRise;
    return true;
  });
  visit.play.RunningJackpot = visit.records.State.Jackpot;
}

void LosingSpin(Visit& visit) {
  const ReelLine line = PickLosingReels(visit.random.engine);
  visit.records.Player.Cash -= visit.play.CurrentBet;
  visit.play.SpinNet -= visit.play.CurrentBet;
  visit.play.SpinWon = false;
  StoreSpinResult(visit);
  DrawReelLine(visit, line);
}

void ApplyDraw(Visit& visit, int draw) {
  visit.play.LastDraw = draw;
  if (const Outcome* outcome = OutcomeOfDraw(draw)) kOperations[static_cast<size_t>(outcome->id)](visit);
  if (!visit.play.SpinWon) LosingSpin(visit);
}

void SpinDraw(Visit& visit) {
  visit.play.SpinWon = false;
  ++visit.play.Spins;
  BlankReels(visit.door);
  RaiseJackpot(visit);
  ApplyDraw(visit, RandomBelow(visit.random.engine, kDrawNumbers) + 1);
}
