// Sysop chat: split screen for ANSI callers, a line chat otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Door;

void ChatMode(Door& door);
bool DetectAnsi(Door& door);

// The two halves of the split screen.
enum class ChatSide { kSysop, kCaller };

// Word wrap of a full split-screen row: `line` holds its 79 characters, `ch` the one that did not
// fit. Erases the last partial word on both screens and returns in *carry what starts the next row.
void ChatWordWrap(Door& door, std::string_view line, std::string* carry, uint8_t ch);
// Keeps the last four rows of a half as its first four and clears the rest.
void ChatScrollHalf(Door& door, ChatSide side);
// Line chat: writes ch, first moving the partial word to a new line when the cursor is in column 80.
void ChatLineWrap(Door& door, uint8_t ch);

// Longest cursor report DetectAnsi reads and discards; a caller cannot hold the door with more.
constexpr int kAnsiReportMaxBytes = 255;
