// Sends a screen's writes through the prompts layer, so every byte reaches the caller and the
// sysop's screen alike.
#pragma once

#include <vector>

#include "screens/encoder.h"

void SendScreenWrites(const std::vector<ScreenWrite>& writes);
