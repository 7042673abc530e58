// The bulletins' headers as the file lines boards page: fixed, kept as the bytes they have
// always been.
#pragma once

#include <string>
#include <vector>

// SLOT_TOP.ANS rows 1-6 ("Vellora Top Ten"), the last without its closing reset.
const std::vector<std::string>& TopTenHeaderLines();
// BILLIONS.ANS rows 2-8 (the Billionaires' Club title), the last without its closing reset.
const std::vector<std::string>& BillionsHeaderLines();
