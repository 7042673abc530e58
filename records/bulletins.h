// The two ANSI bulletins the board shows its callers: SLOT_TOP.ANS (the top ten) and BILLIONS.ANS
// (the Billionaires' Club). Written into DataDir(); the new file is written beside the old
// one and renamed over it, so a failure leaves the previous bulletin whole. A failure is handed back
// (operation, file, reason) for the game to report.
#pragma once

#include <string>
#include <string_view>

#include "records/data_files.h"
#include "records/hall_of_fame_table.h"
#include "records/high_score_table.h"

inline constexpr const char* kTopTenBulletinName = "SLOT_TOP.ANS";
inline constexpr const char* kBillionsBulletinName = "BILLIONS.ANS";

// Each written from the table given.
RecordError WriteTopTenBulletin(const HighScoreTable& table);
RecordError WriteBillionsBulletin(const HallOfFameTable& table);

// The files' bytes: lines ended by CR LF, the last included.
std::string TopTenBulletinText(const HighScoreTable& table);
std::string BillionsBulletinText(const HallOfFameTable& table);

// A name or date as a bulletin shows it: control bytes (below 32, and 127) left out, so no caller
// can put escape sequences into other callers' screens; at most `width` characters.
std::string BulletinText(std::string_view text, size_t width);
