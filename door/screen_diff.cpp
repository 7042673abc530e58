#include "door/screen_diff.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/ansi_interpreter.h"

namespace {

constexpr int kCols = CallerScreen::kCols;
constexpr int kRows = CallerScreen::kRows;

std::string Num(int n) { return std::to_string(n); }
std::string Csi(int n, char final) { return n == 1 ? std::string("\x1b[") + final : "\x1b[" + Num(n) + final; }

// Moves the cursor from where `s` has it to (col, row), the cheapest way both kinds of terminal
// read alike.
std::string MoveBytes(const CallerScreen& s, int col, int row, int max_bs = 1) {
  std::string cup = "\x1b[" + Num(row) + (col > 1 ? ";" + Num(col) : "") + "H";
  if (row == 1 && col == 1) cup = "\x1b[H";
  if (!s.CursorKnown() || s.WrapPending()) return cup;
  const int c0 = s.Col(), r0 = s.Row();
  std::string v;
  if (row < r0) v = Csi(r0 - row, 'A');
  if (row > r0) v = Csi(row - r0, 'B');
  std::string h;
  if (col > c0) h = Csi(col - c0, 'C');
  if (col < c0) {
    h = Csi(c0 - col, 'D');
    const std::string cr = col == 1 ? "\r" : "\r" + Csi(col - 1, 'C');
    if (cr.size() < h.size()) h = cr;
    // Some terminals rub out: back only over cells that are written next.
    if (c0 - col <= max_bs && static_cast<size_t>(c0 - col) < h.size()) h = std::string(c0 - col, '\b');
  }
  std::string best = v + h;
  return cup.size() < best.size() ? cup : best;
}

class DiffWriter {
 public:
  DiffWriter(const CallerScreen& from, const CallerScreen& to) : s_(from), to_(to) {}

  // With `split` a colour: its cells are drawn in a pass of their own after all the others,
  // which saves the colour changes where it alternates with another along the rows.
  bool Run(bool place_end, int split = -1) {
    later_ = split;
    for (int row = 1; row <= kRows; ++row)
      if (!DrawRow(row)) return false;
    if (split >= 0) {
      later_ = -1;
      for (int row = 1; row <= kRows; ++row)
        if (!DrawRow(row)) return false;
    }
    if (place_end) Settle(to_.Col(), to_.Row(), to_.AttrInForce());
    return true;
  }
  void Settle(int col, int row, int attr) {
    PlaceCursor(col, row, 0);
    SetColor(attr);
  }
  std::string Take() { return std::move(out_); }

 private:
  bool Dirty(int col, int row) const {
    const CallerCell& want = to_.At(col, row);
    const CallerCell& have = s_.At(col, row);
    if (!want.known || (have.known && CallerCellsLookAlike(have, want))) return false;
    if (later_ < 0) return true;
    return !(want.ch != ' ' && want.attr == later_);
  }

  void Send(std::string_view bytes) {
    out_ += bytes;
    s_.Feed(bytes);
  }
  void PlaceCursor(int col, int row, int max_bs) {
    if (s_.CursorKnown() && !s_.WrapPending() && s_.Col() == col && s_.Row() == row) return;
    Send(MoveBytes(s_, col, row, max_bs));
  }
  void SetColor(int attr) {
    if (s_.AttrInForce() != attr) Send(SgrStep(s_.AttrInForce(), attr));
  }
  // The colour to write a cell in: a blank keeps the foreground in force where that is cheaper.
  int ColorFor(const CallerCell& want) const {
    const int now = s_.AttrInForce();
    if (want.ch != ' ' || now < 0) return want.attr;
    const int keep = (now & 0x0F) | (want.attr & 0xF0);
    return SgrStep(now, keep).size() <= SgrStep(now, want.attr).size() ? keep : want.attr;
  }
  // Bytes to write cells [from, to) of a row from the cursor on (colour changes included).
  size_t WriteCost(int from, int to, int row) const {
    size_t n = 0;
    int attr = s_.AttrInForce();
    for (int col = from; col < to; ++col) {
      const CallerCell& want = to_.At(col, row);
      int a = want.attr;
      if (want.ch == ' ' && attr >= 0 && (attr & 0xF0) == (want.attr & 0xF0)) a = attr;
      if (a != attr) n += SgrStep(attr, a).size();
      attr = a;
      ++n;
    }
    return n;
  }
  void WriteCell(int col, int row) {
    const CallerCell& want = to_.At(col, row);
    SetColor(ColorFor(want));
    const char c = static_cast<char>(want.ch);
    Send(std::string_view(&c, 1));
  }
  // How many cells from (col, row) on are to change, one after another: they are written next.
  int DirtyRun(int col, int row) const {
    int n = 0;
    while (col + n <= kCols && Dirty(col + n, row)) ++n;
    return n;
  }
  // Whether cells [col, 80] of the row are all to be blanks on black, so "\e[K" draws them.
  bool BlankTail(int col, int row) const {
    for (int c = col; c <= kCols; ++c) {
      const CallerCell& want = to_.At(c, row);
      if (!want.known || want.ch != ' ' || (want.attr & 0xF0) != 0) return false;
    }
    return true;
  }
  bool DrawRow(int row) {
    int col = 1;
    while (col <= kCols) {
      if (!Dirty(col, row)) {
        ++col;
        continue;
      }
      // Reach the cell: by a move, or by writing over what already shows right on the way.
      const bool same_row = s_.CursorKnown() && !s_.WrapPending() && s_.Row() == row && s_.Col() < col;
      const bool wraps_here = s_.WrapPending() && col == 1 && s_.Row() + 1 == row;
      if (!wraps_here) {
        const int run = DirtyRun(col, row);
        const size_t move = MoveBytes(s_, col, row, run).size();
        if (same_row && WriteCost(s_.Col(), col, row) <= move) {
          for (int c = s_.Col(); c < col; ++c) WriteCell(c, row);
        } else {
          PlaceCursor(col, row, run);
        }
      }
      // Not while a wrap is pending: the two kinds of terminal would erase different rows.
      if (!s_.WrapPending() && BlankTail(col, row)) {
        int last_dirty = col, dirty = 0;
        for (int c = col; c <= kCols; ++c)
          if (Dirty(c, row)) {
            last_dirty = c;
            ++dirty;
          }
        const int now = s_.AttrInForce();
        const bool black = now >= 0 && (now & 0xF0) == 0;
        const int el_color = black ? now : to_.At(col, row).attr;
        const size_t el = (black ? 0 : SgrStep(now, el_color).size()) + 3;
        if (el < WriteCost(col, last_dirty + 1, row) && dirty > 1) {
          SetColor(el_color);
          Send("\x1b[K");
          return true;
        }
      }
      if (col == kCols && row == kRows) return false;  // would scroll one terminal and not another
      WriteCell(col, row);
      ++col;
    }
    return true;
  }

  CallerScreen s_;
  const CallerScreen& to_;
  std::string out_;
  int later_ = -1;
};

}  // namespace

bool CallerScreenShows(const CallerScreen& shown, const CallerScreen& want, bool cursor) {
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col) {
      const CallerCell& w = want.At(col, row);
      const CallerCell& s = shown.At(col, row);
      if (w.known && !(s.known && CallerCellsLookAlike(s, w))) return false;
    }
  if (!cursor) return true;
  if (want.CursorKnown() != shown.CursorKnown() || want.WrapPending() != shown.WrapPending()) return false;
  if (want.CursorKnown() && (want.Col() != shown.Col() || want.Row() != shown.Row())) return false;
  return want.AttrInForce() == shown.AttrInForce();
}

std::optional<std::string> DiffCallerScreen(const CallerScreen& from, const CallerScreen& to, bool place_end) {
  if (!to.CursorKnown() || to.WrapPending() || to.AttrInForce() < 0) return std::nullopt;
  // The colours of the cells to change (a few, in an update): each is tried as the one drawn last.
  std::vector<int> colours;
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col) {
      const CallerCell& want = to.At(col, row);
      const CallerCell& have = from.At(col, row);
      if (!want.known || want.ch == ' ' || (have.known && CallerCellsLookAlike(have, want))) continue;
      if (std::find(colours.begin(), colours.end(), want.attr) == colours.end()) colours.push_back(want.attr);
    }
  std::optional<std::string> best;
  DiffWriter plain(from, to);
  if (plain.Run(place_end)) best = plain.Take();
  if (colours.size() < 2 || colours.size() > 8) return best;
  for (const int split : colours) {
    DiffWriter w(from, to);
    if (!w.Run(place_end, split)) continue;
    std::string bytes = w.Take();
    if (!best || bytes.size() < best->size()) best = std::move(bytes);
  }
  return best;
}

std::string SettleBytes(const CallerScreen& from, int col, int row, int attr) {
  CallerScreen none;  // no cells to change
  DiffWriter w(from, none);
  w.Settle(col, row, attr);
  return w.Take();
}
