// The sysop's log (--log=FILE): every line meant for the sysop, every start-up error and every
// run-time report, appended as one line with the date, time and node. Several nodes share one
// log, so each line goes out whole in one append.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

// Opens the log for appending; 0 or an errno value. Lines written before it opens are not kept.
int SysopLogOpen(const std::string& path);
void SysopLogClose();
bool SysopLogIsOpen();
// Once, the line to show the sysop when the log was dropped because writing it would have held
// the door up (nobody reads the FIFO it is); empty otherwise.
std::string SysopLogTakeNotice();

// The node the lines are for, once the drop file has said it; below 0 while it is not known.
void SysopLogSetNode(int node);

// Text as it is written to the local console (code page 437, CR LF line ends): gathered into
// lines, a backspace taking back the character before it, bells and other control bytes dropped.
void SysopLogWrite(std::string_view text);
// One whole line already in UTF-8 (the command line's errors, as typed).
void SysopLogAppendUtf8(std::string_view line);
// A line begun and not yet ended (a prompt at the end of a run) goes out as it stands.
void SysopLogFlush();

// Standard error as a place for the sysop's lines. With the caller on standard I/O (--line=stdio)
// and standard error that same terminal, it is the caller's screen: a sysop line there would show
// before the title, so the lines go to the log (and the console) alone: the one named, or
// kDefaultSysopLog in the data directory when none is. Told from the command line, before the line
// takes standard input and output over.
inline constexpr const char* kDefaultSysopLog = "vellora.log";
void SysopLogSetCallerOnStdio(bool on_stdio);
bool SysopLinesKeptOffStderr();
// "vellora: " and the line (UTF-8) on standard error, ended CR LF on a terminal.
void SysopStderrLine(std::string_view utf8_line);

// One log line: "2026-12-21 09:05:03 node 3: text\n" (node "?" while not known), the text in
// UTF-8 without the square that starts the door's messages.
std::string SysopLogLine(const WallClock& when, int node, std::string_view cp437_text);
