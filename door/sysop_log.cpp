#include "door/sysop_log.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "platform/log_file.h"
#include "platform/stderr_terminal.h"

namespace {

// The log belongs to the process, not to a visit: opened from the command line before there is
// a door, written to by the command line's errors and by the exit handler after it.
AppendFile gLog;
std::string gPath;
int gNode = -1;
std::string gLine;  // the line being gathered
bool gStderrIsCallers = false;  // told before the line takes standard input and output away
std::string gNotice;  // for the sysop's screen, not yet shown

// A line the log cannot take is lost: the door does not stop for its log. One that would have
// waited (a FIFO whose reader takes no more, or has gone) drops the log for the rest of the run,
// and the sysop is told once.
void Append(const std::string& line) {
  const int err = gLog.Append(line);
  if (err != EAGAIN && err != EPIPE) return;
  gLog.Close();
  gNotice = "\xFE The log '" + gPath + "' is not being read: playing on without it";
}

void EmitLine() {
  if (!gLine.empty() && gLog.IsOpen()) {
    const WallClock now = HavePlatform() ? Plat().Now() : LocalWallClock();
    Append(SysopLogLine(now, gNode, gLine));
  }
  gLine.clear();
}

}  // namespace

int SysopLogOpen(const std::string& path) {
  gLine.clear();
  gNotice.clear();
  gPath = path;
  return gLog.Open(path);
}

std::string SysopLogTakeNotice() { return std::exchange(gNotice, {}); }

void SysopLogClose() {
  SysopLogFlush();
  gLog.Close();
  gNode = -1;
  gNotice.clear();
}

bool SysopLogIsOpen() { return gLog.IsOpen(); }

void SysopLogSetNode(int node) { gNode = node; }

void SysopLogWrite(std::string_view text) {
  if (!gLog.IsOpen()) return;
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b == '\n') {
      EmitLine();
    } else if (b == '\b') {
      if (!gLine.empty()) gLine.pop_back();
    } else if (b >= 32 && gLine.size() < 1024) {
      gLine.push_back(c);
    }
  }
}

void SysopLogFlush() { EmitLine(); }

void SysopLogAppendUtf8(std::string_view line) {
  if (!gLog.IsOpen()) return;
  std::string text = SysopLogLine(HavePlatform() ? Plat().Now() : LocalWallClock(), gNode, "");
  text.pop_back();  // the stamp, then the line as it is
  for (char c : line)
    if (static_cast<uint8_t>(c) >= 32 && c != 127) text += c;
  text += '\n';
  Append(text);
}

void SysopLogSetCallerOnStdio(bool on_stdio) { gStderrIsCallers = on_stdio && StderrIsTerminalOfStdio(); }

bool SysopLinesKeptOffStderr() { return gStderrIsCallers; }

void SysopStderrLine(std::string_view utf8_line) {
  if (SysopLinesKeptOffStderr()) return;
  StderrWriteLine("vellora: " + std::string(utf8_line));
}

std::string SysopLogLine(const WallClock& when, int node, std::string_view text) {
  if (text.starts_with("\xFE ")) text.remove_prefix(2);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d node ", when.year, when.month, when.day, when.hour,
                when.minute, when.second);
  std::string line = stamp;
  line += node < 0 ? std::string("?") : std::to_string(node);
  line += ": ";
  line += Cp437ToUtf8(text);
  line += '\n';
  return line;
}
