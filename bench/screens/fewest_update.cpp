#include "bench/screens/fewest_update.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <queue>
#include <tuple>
#include <vector>

#include "platform/ansi_interpreter.h"

namespace {

constexpr int kCols = CallerScreen::kCols;

size_t Digits(int n) { return n >= 10 ? 2 : 1; }
size_t Csi(int n) { return n == 1 ? 3 : 3 + Digits(n); }

struct Want {
  int col, row;
  CallerCell cell;
};

// Where the cursor is: (col, row), `pending` after a write into column 80, or unknown.
struct Cursor {
  int col = 1, row = 1;
  bool known = false, pending = false;
  auto Key() const { return std::tuple(col, row, known, pending); }
};

}  // namespace

int64_t FewestUpdateBytes(const CallerScreen& from, const CallerScreen& to, int max_cells) {
  std::vector<Want> cells;
  for (int row = 1; row <= CallerScreen::kRows; ++row)
    for (int col = 1; col <= kCols; ++col) {
      const CallerCell& w = to.At(col, row);
      const CallerCell& h = from.At(col, row);
      if (!CallerCellShows(h, w)) cells.push_back({col, row, w});
    }
  const int n = static_cast<int>(cells.size());
  if (n == 0) return 0;
  if (n > max_cells) return -1;
  auto index_of = [&](int col, int row) {
    for (int i = 0; i < n; ++i)
      if (cells[i].col == col && cells[i].row == row) return i;
    return -1;
  };
  // A state: cells drawn, cursor, colour in force.
  using State = std::tuple<uint32_t, std::tuple<int, int, bool, bool>, int>;
  std::map<State, int64_t> best;
  using Item = std::pair<int64_t, State>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
  Cursor start;
  start.known = from.CursorKnown() || from.WrapPending();
  start.pending = from.WrapPending();
  start.col = from.Col();
  start.row = from.Row();
  const State first{0u, start.Key(), from.AttrInForce()};
  best[first] = 0;
  queue.push({0, first});
  const uint32_t all = (n == 32 ? 0xFFFFFFFFu : (1u << n) - 1);
  while (!queue.empty()) {
    const auto [cost, state] = queue.top();
    queue.pop();
    if (best[state] < cost) continue;
    const auto& [done, key, attr] = state;
    if (done == all) return cost;
    const Cursor c{std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key)};
    for (int j = 0; j < n; ++j) {
      if (done & (1u << j)) continue;
      const Want& w = cells[j];
      // Ways to reach the cell, each with its cost and the colour in force after it.
      std::vector<std::pair<size_t, int>> reach;
      const bool there = c.known && !c.pending && c.col == w.col && c.row == w.row;
      const bool wraps = c.known && c.pending && w.col == 1 && c.row + 1 == w.row;
      if (there || wraps) {
        reach.push_back({0, attr});
      } else {
        size_t move = 3 + Digits(w.row) + (w.col > 1 ? 1 + Digits(w.col) : 0);
        if (w.row == 1 && w.col == 1) move = 3;
        if (c.known && !c.pending) {
          const size_t rel = c.row == w.row ? 0 : Csi(std::abs(c.row - w.row));
          {
            size_t h = 0;
            if (w.col > c.col) h = Csi(w.col - c.col);
            if (w.col < c.col) {
              h = std::min(Csi(c.col - w.col), w.col == 1 ? size_t{1} : 1 + Csi(w.col - 1));
              bool back = true;  // BS only over cells still to be written
              for (int k = w.col; k < c.col && back; ++k) {
                const int i = index_of(k, c.row);
                back = c.row == w.row && i >= 0 && !(done & (1u << i));
              }
              if (back) h = std::min(h, static_cast<size_t>(c.col - w.col));
            }
            move = std::min(move, rel + h);
          }
          // Writing over cells that already show right, to the left of the cell on its row.
          if (c.row == w.row && c.col < w.col) {
            size_t bytes = 0;
            int a = attr;
            bool ok = true;
            for (int k = c.col; k < w.col && ok; ++k) {
              const int i = index_of(k, c.row);
              const CallerCell& shown = i >= 0 ? cells[i].cell : from.At(k, c.row);
              ok = (i < 0 || (done & (1u << i))) && shown.known;
              if (!ok) break;
              int want_attr = shown.attr;
              if (shown.ch == ' ' && a >= 0 && (a & 0xF0) == (shown.attr & 0xF0)) want_attr = a;
              bytes += SgrStep(a, want_attr).size() + 1;
              a = want_attr;
            }
            if (ok) reach.push_back({bytes, a});
          }
        }
        reach.push_back({move, attr});
      }
      for (const auto& [reach_bytes, a0] : reach) {
        // The cell's colour: its own, or for a blank the foreground in force kept.
        std::vector<int> colours = {w.cell.attr};
        if (w.cell.ch == ' ' && a0 >= 0) colours.push_back((a0 & 0x0F) | (w.cell.attr & 0xF0));
        for (const int a : colours) {
          if (w.cell.ch == ' ' && (a & 0xF0) != (w.cell.attr & 0xF0)) continue;
          if (w.col == kCols && w.row == CallerScreen::kRows) continue;
          Cursor next;
          next.known = true;
          next.row = w.row;
          next.col = w.col < kCols ? w.col + 1 : w.col;
          next.pending = w.col == kCols;
          const int64_t total = cost + static_cast<int64_t>(reach_bytes + (a0 == a ? 0 : SgrStep(a0, a).size()) + 1);
          const State s{done | (1u << j), next.Key(), a};
          auto it = best.find(s);
          if (it == best.end() || total < it->second) {
            best[s] = total;
            queue.push({total, s});
          }
        }
      }
    }
  }
  return -1;
}
