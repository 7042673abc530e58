// The baseline the screen encoder is measured against: every row from column 1 to its last
// painted cell, one full colour change per change of attribute, a line end per row (none after a
// row that reaches column 80), then the same way to the end as the encoder takes.
#pragma once

#include "bench/screens/search_encoder.h"

EncodedScreen EncodeRowByRow(const EncodeSpec& spec);
