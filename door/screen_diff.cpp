#include "door/screen_diff.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ansi_interpreter.h"

namespace {

constexpr int kCols = CallerScreen::kCols;
constexpr int kRows = CallerScreen::kRows;

void AppendNumber(std::string& s, int n) {
  if (n >= 10) AppendNumber(s, n / 10);
  s += static_cast<char>('0' + n % 10);
}
// "\e[nX", n left out where it is 1.
std::string Csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) AppendNumber(s, n);
  return s += final;
}

// The cheapest move both kinds of terminal read alike from where a screen has the cursor to (col,
// row): CUP, or an up or down move with a move along the row (CUF, CUB, CR, or back over at most
// `max_bs` cells, which some terminals rub out and so must be written next).
std::string MoveBytes(const CallerScreen& s, int col, int row, int max_bs) {
  std::string cup = "\x1b[";
  if (row != 1 || col != 1) AppendNumber(cup, row);
  if (col > 1) AppendNumber(cup += ';', col);
  cup += 'H';
  if (!s.Placed()) return cup;
  const int c0 = s.Col(), r0 = s.Row();
  std::string m;
  if (row < r0) m = Csi(r0 - row, 'A');
  if (row > r0) m = Csi(row - r0, 'B');
  if (col > c0) m += Csi(col - c0, 'C');
  if (col < c0) {
    std::string along = Csi(c0 - col, 'D');
    const std::string cr = col == 1 ? "\r" : "\r" + Csi(col - 1, 'C');
    if (cr.size() < along.size()) along = cr;
    const auto back = static_cast<size_t>(c0 - col);
    if (c0 - col <= max_bs && back < along.size()) along.assign(back, '\b');
    m += along;
  }
  return cup.size() < m.size() ? cup : m;
}

// The cells an update changes, row by row: those of row r are in columns
// cols[first[r - 1]] .. cols[first[r] - 1], left to right. A writer only ever makes cells right,
// so no other cell needs looking at.
struct Changes {
  std::vector<uint8_t> cols;
  std::array<uint16_t, kRows + 1> first{};
};

class DiffWriter {
 public:
  DiffWriter(const CallerScreen& from, const CallerScreen& to, const Changes& changes)
      : s_(from), to_(to), changes_(changes) {}

  // The order the changes are drawn in. With `colour` one of theirs, that colour's cells are drawn
  // in a pass of their own, after all the others or (`colour_first`) before them, which saves the
  // colour changes where it alternates with another along the rows. Each pass goes down the rows
  // or (`up`) from the bottom up, which changes where the cursor is left for what comes next.
  struct Order {
    int colour = -1;
    bool colour_first = false;
    bool up[2] = {false, false};
  };
  // Draws rows [top, bottom]; gives up once more than `limit` bytes are needed.
  bool Run(bool place_end, bool colour_end, const Order& order, int top, int bottom, size_t limit) {
    limit_ = limit;
    const int passes = order.colour >= 0 ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      pass_colour_ = pass + 1 < passes ? order.colour : -1;
      pass_only_ = order.colour_first;
      const bool up = order.up[pass];
      for (int i = 0; i <= bottom - top; ++i)
        if (!DrawRow(up ? bottom - i : top + i) || out_.size() > limit_) return false;
    }
    if (place_end) Settle(to_.Col(), to_.Row(), colour_end ? to_.AttrInForce() : kLeaveColour);
    return out_.size() <= limit_;
  }
  static constexpr int kLeaveColour = -2;
  void Settle(int col, int row, int attr) {
    // To the right along the row, writing cells that already show the right thing may be cheaper
    // than a move (the PAUSE word's last letters, to stand after it).
    if (s_.Placed() && s_.Row() == row && s_.Col() < col && Known(s_.Col(), col, row) &&
        WriteCost(s_.Col(), col, row) < MoveBytes(s_, col, row, 0).size())
      for (int c = s_.Col(); c < col; ++c) WriteCell(c, row);
    PlaceCursor(col, row, 0);
    if (attr != kLeaveColour) SetColor(attr);
  }
  std::string Take() { return std::move(out_); }
  const CallerScreen& After() const { return s_; }
  size_t Size() const { return out_.size(); }
  // Bytes still to send for the cursor and colour to be `to`'s.
  size_t OwedSize() const {
    const int now = s_.AttrInForce();
    const size_t colour = now == to_.AttrInForce() ? 0 : SgrStep(now, to_.AttrInForce()).size();
    const bool there = s_.CursorAt(to_.Col(), to_.Row());
    return colour + (there ? 0 : MoveBytes(s_, to_.Col(), to_.Row(), 0).size());
  }

 private:
  bool Dirty(int col, int row) const {
    const CallerCell& want = to_.At(col, row);
    if (CallerCellShows(s_.At(col, row), want)) return false;
    if (pass_colour_ < 0) return true;
    return (want.ch != ' ' && want.attr == pass_colour_) == pass_only_;
  }

  void Send(std::string_view bytes) {
    out_ += bytes;
    s_.Feed(bytes);
  }
  void PlaceCursor(int col, int row, int max_bs) {
    if (s_.CursorAt(col, row)) return;
    Send(MoveBytes(s_, col, row, max_bs));
  }
  void SetColor(int attr) {
    if (s_.AttrInForce() != attr) Send(SgrStep(s_.AttrInForce(), attr));
  }
  // The colour to write a cell in: a blank keeps the foreground in force where that is cheaper.
  int ColorFor(const CallerCell& want) const {
    const int now = s_.AttrInForce();
    if (want.ch != ' ' || now < 0) return want.attr;
    if ((now & 0xF0) == (want.attr & 0xF0)) return now;
    const int keep = (now & 0x0F) | (want.attr & 0xF0);
    return SgrStep(now, keep).size() <= SgrStep(now, want.attr).size() ? keep : want.attr;
  }
  bool Known(int from, int to, int row) const {
    for (int col = from; col < to; ++col)
      if (!to_.At(col, row).known) return false;
    return true;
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
    for (int i = changes_.first[row - 1]; i < changes_.first[row]; ++i) {
      if (changes_.cols[i] < col) continue;  // written on the way to another
      col = changes_.cols[i];
      if (!Dirty(col, row)) continue;
      // Reach the cell: by a move, or by writing over what already shows right on the way.
      const bool same_row = s_.Placed() && s_.Row() == row && s_.Col() < col;
      const bool wraps_here = s_.WrapPending() && col == 1 && s_.Row() + 1 == row;
      const bool there = s_.CursorAt(col, row);
      if (!wraps_here && !there) {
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
  const Changes& changes_;
  std::string out_;
  int pass_colour_ = -1;  // the colour this pass draws only or leaves for the next, or -1: all
  bool pass_only_ = false;
  size_t limit_ = static_cast<size_t>(-1);
};

}  // namespace

std::optional<Frame> NewFrame(const CallerScreen& from, const CallerScreen& to, bool place_end, bool count_owed,
                              bool colour_end) {
  if (!to.Placed() || to.AttrInForce() < 0) return std::nullopt;
  // The cells that change and their colours (a few, in an update).
  Changes changes;
  std::vector<int> colours;
  int top = kRows + 1, bottom = 0;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const CallerCell& want = to.At(col, row);
      if (CallerCellShows(from.At(col, row), want)) continue;
      changes.cols.push_back(static_cast<uint8_t>(col));
      top = std::min(top, row);
      bottom = std::max(bottom, row);
      if (want.ch == ' ') continue;
      if (std::find(colours.begin(), colours.end(), want.attr) == colours.end()) colours.push_back(want.attr);
    }
    changes.first[row] = static_cast<uint16_t>(changes.cols.size());
  }
  if (bottom == 0) top = bottom = 1;  // nothing changes: only the cursor and colour, maybe
  // Every order for the two or three colours of a symbol or a field; fewer where there are more.
  // On one row, up and down are the same.
  const int directions = top == bottom ? 1 : 4;
  std::vector<DiffWriter::Order> orders;
  for (int ups = 0; ups < directions; ups += 3) orders.push_back({-1, false, {ups != 0, ups != 0}});
  if (colours.size() >= 2 && colours.size() <= 8)
    for (const int colour : colours)
      for (const bool first : {false, true})
        for (int ups = 0; ups < directions; ++ups) {
          if (colours.size() > 3 && (first || ups == 1 || ups == 2)) continue;
          orders.push_back({colour, first, {(ups & 1) != 0, (ups & 2) != 0}});
        }
  // The cursor and colour a difference leaves are settled to `to`'s before the next bytes sent as
  // written and before any wait for a key, which follows most updates: the shortest with that
  // counted, and of those the one that sends less now.
  std::optional<Frame> best;
  size_t best_owed = 0;
  for (const DiffWriter::Order& order : orders) {
    if (best && best->bytes.empty()) break;
    DiffWriter w(from, to, changes);
    const size_t limit = best ? best->bytes.size() + best_owed : static_cast<size_t>(-1);
    if (!w.Run(place_end, colour_end, order, top, bottom, limit)) continue;
    const size_t owed = count_owed ? w.OwedSize() : 0;
    if (best && (w.Size() + owed > best->bytes.size() + best_owed ||
                 (w.Size() + owed == best->bytes.size() + best_owed && w.Size() >= best->bytes.size())))
      continue;
    best = Frame{w.Take(), w.After()};
    best_owed = owed;
  }
  return best;
}

Frame SettleFrame(const CallerScreen& has, int col, int row, int attr) {
  CallerScreen none;  // no cells to change
  const Changes nothing;
  DiffWriter w(has, none, nothing);
  w.Settle(col, row, attr);
  return Frame{w.Take(), w.After()};
}
