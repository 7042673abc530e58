#include "door/charset_choice.h"

#include <algorithm>
#include <optional>
#include <string>

#include "door/charset_line.h"
#include "door/door.h"
#include "door/serial.h"
#include "door/wait.h"
#include "platform/platform.h"

namespace {

// The last column from which the test character, two cells in code page 437, fits on the row.
constexpr int kLastTestColumn = 78;
constexpr int kWriteMs = static_cast<int>(kCharsetQuestionMs);

struct CharsetAnswer {
  bool answered = false;  // the terminal reported where its cursor was
  bool utf8 = false;      // and it drew a two-byte UTF-8 character as one cell
};

std::string CursorTo(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

// The question sent, then its answer waited on for its own time; nothing when none comes.
std::optional<CursorReport> Ask(Door& door, CharsetLine& line, const std::string& question) {
  if (!line.WriteRaw(question, kWriteMs)) return std::nullopt;
  const WaitGoal goal{WaitFor::kReport, Plat().MonotonicMs() + kCharsetQuestionMs, 0, nullptr, false};
  if (DoorWait(door, goal) != Woke::kReport) return std::nullopt;
  return line.TakeReport();
}

CharsetAnswer AskCallerCharset(Door& door, CharsetLine& line) {
  CharsetAnswer answer;
  const std::optional<CursorReport> before = Ask(door, line, "\x1b[6n");
  if (before && before->row >= 1 && before->col >= 1) {
    answer.answered = true;
    // Both cells must fit on the row, or a terminal that wraps late would report one cell for
    // two; a cursor in the last two columns has the cells before it blanked.
    const int col = std::min(before->col, kLastTestColumn);
    // A terminal that answered is there: the second question gets its own time, as a slow link
    // takes as long over each answer.
    const std::optional<CursorReport> after = Ask(door, line, CursorTo(before->row, col) + "\xC2\xA0\x1b[6n");
    answer.utf8 = after && after->row == before->row && after->col == col + 1;
    // Blank what was drawn (one cell, or two of code page 437) and put the cursor back.
    line.WriteRaw(CursorTo(before->row, col) + (answer.utf8 ? " " : "  ") + CursorTo(before->row, before->col),
                  kWriteMs);
  }
  line.EndQuestions();
  return answer;
}

}  // namespace

CallerCharset DoorChooseCallerCharset(Door& door, CallerCharset wanted, bool ask) {
  auto* line = dynamic_cast<CharsetLine*>(SerialLine(door));
  if (line == nullptr) return CallerCharset::kCp437;
  bool utf8 = wanted == CallerCharset::kUtf8;
  if (wanted == CallerCharset::kAuto && ask) {
    SerialFlush(door);  // the question goes after anything already owed to the caller
    const CharsetAnswer answer = AskCallerCharset(door, *line);
    utf8 = answer.utf8;
    door.reports.answers = answer.answered;  // later questions tell what the caller has seen
  }
  line->SetUtf8(utf8);
  return utf8 ? CallerCharset::kUtf8 : CallerCharset::kCp437;
}
