// The search encoder, a baseline for the benchmarks and the tests: turns a painted canvas into
// writes that draw it on an ANSI terminal from what is assumed of the screen beneath, by a
// shortest-path search over the writes. The door sends its screens through its frame function
// (door/screen_diff); the bulletins' rows were first written by EncodeFileRow (boards page them line
// by line, so each row stands alone) and are kept as those bytes. Pure: the writes are data.
//
// What the writes may contain: printable code page 437 bytes; SGR changes that start from a reset
// ("\e[0;1;5;3f;4bm" with the parts that differ from light grey on black) or set only the
// background ("\e[40m", "\e[44m", "\e[47m"); "\e[nC" to pass over cells that keep what is under
// them; "\e[A"; and line ends (PrintLine, which the door wraps in two colour changes of its own).
// Nothing moves the cursor absolutely inside the art, so the same bytes draw the same picture on a
// terminal that wraps at once after column 80 (our own interpreter) and on one that wraps at the
// next character (VT-style): a write into column 80 is always followed by a character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screens/drawing.h"
#include "screens/screen_art.h"
#include "screens/screen_encoding.h"

struct ScreenWrite {
  enum Kind : uint8_t { kPrint, kLine, kGoto };
  Kind kind = kPrint;
  std::string text;     // kPrint, kLine
  int col = 0, row = 0;  // kGoto
  bool operator==(const ScreenWrite&) const = default;
};

struct EncodedScreen {
  std::vector<ScreenWrite> writes;
  int64_t bytes = 0;      // bytes on the line, the door's line-end colour changes included
  uint8_t end_attr = 7;   // colour in force after the writes
};

EncodedScreen EncodeScreen(const EncodeSpec& spec);

// The shortest SGR sequence that turns attribute `from` (-1: unknown) into `to`.
std::string SgrChange(int from, uint8_t to);
// Bytes the door adds around a line end with attribute `attr` in force.
int LineEndBytes(uint8_t attr);
// Bytes of DoorGotoXY(col, row).
int GotoBytes(int col, int row);

// The bytes a list of writes puts on the line (line ends with the door's colour changes).
// `attr` is the colour in force before them, updated to the colour after.
std::string WritesToBytes(const std::vector<ScreenWrite>& writes, uint8_t* attr);

// Cuts a stream of tokens into writes of at most `limit` bytes (a token is never split).
void AppendPieces(std::vector<ScreenWrite>* writes, const std::vector<std::string>& tokens,
                  bool line_end, size_t limit);

// The file form of one canvas row (bulletins, shown by the board wherever its cursor is): every
// cell from column 1 to `last_col` written, nothing assumed of the screen beneath, colour unknown
// when `start_attr` is -1. With `split_col` > 1 the row is two file lines: the first ends with
// "\e[A" so that after its line end the second continues the same row from "\e[nC".
struct FileRow {
  std::vector<std::string> lines;  // without their line ends
  uint8_t end_attr = 7;
};
FileRow EncodeFileRow(const Canvas& art, int row, int last_col, int split_col, int start_attr);

// The search encoder's writes of a fixed screen, built on first use.
const EncodedScreen& ScreenEncoding(ScreenId id);
