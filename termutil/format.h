// Pure text and number formatting: money digits, separators, padding, dates, names.
#pragma once

#include <cstdint>
#include <string>

std::string FormatNumber(double value, int base = 10);
void InsertCommas(std::string& s);
std::string PadLeft(std::string s, int width);
int16_t ParseInteger(const std::string& s);
std::string NameKey(const std::string& s);
std::string TwoDigits(const std::string& s);
std::string TodayString();  // MM/DD/YY from the platform's wall clock
std::string DateString(int year, int month, int day);
std::string IntToText(int32_t n);
std::string CenterText(const std::string& s);

// Money as the screens show it: FormatNumber then InsertCommas.
std::string MoneyText(double value);

// Counted strings hold at most 255 bytes; longer results keep their first 255.
std::string Str255(std::string s);
