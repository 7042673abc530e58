// The fixed art of the record screens (your info, high scores) and of the end-of-play menu, as
// pictures; info_screens.cpp draws them and writes the figures into them.
#pragma once

#include "screens/drawing.h"

Canvas YourInfoArt();
Canvas HighScoreArt();
Canvas EndOfPlayArt();
