#include "game/play_state.h"

PlayState gPlay;

void ResetPlayState() { gPlay = PlayState{}; }
