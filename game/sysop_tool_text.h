// What the sysop's commands share in how they say things: names (code page 437) shown in UTF-8,
// dollars, times, and a file's failure as one line.
#pragma once

#include <cstdint>
#include <string>

#include "records/data_files.h"

// A stored name as the sysop's terminal shows it: each byte as its glyph in UTF-8.
std::string NameUtf8(const std::string& cp437);
// The name padded with blanks to `width` characters (as stored, before it becomes UTF-8).
std::string PaddedName(const std::string& cp437, size_t width);
std::string Dollars(double amount);
// Seconds since 1970 as the local "YYYY-MM-DD HH:MM:SS", or in another strftime format.
std::string LocalTimeText(int64_t seconds, const char* format = "%Y-%m-%d %H:%M:%S");
// Today as the game's dates give it (MM/DD/YY), from the local clock.
std::string ToolToday();
// "cannot <operation> <file>: <reason>"
std::string FailureText(const RecordError& error);
