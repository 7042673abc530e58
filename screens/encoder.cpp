#include "screens/encoder.h"

#include <algorithm>
#include <array>
#include <limits>

#include "door/ansi_interpreter.h"
#include "platform/screen.h"

namespace {

constexpr int kCols = Canvas::kCols;
constexpr int kRows = Canvas::kRows;
constexpr int kCells = kCols * kRows;
constexpr int32_t kInf = std::numeric_limits<int32_t>::max() / 4;
constexpr uint8_t kBlankBlack = 0x0F;  // what a cleared cell holds (ResetScreen clears in white)

int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
int SkipBytes(int n) { return 3 + Digits(n); }
std::string Skip(int n) { return "\x1b[" + std::to_string(n) + "C"; }

constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

std::string FullSgr(uint8_t a) {
  std::string s = "\x1b[0";
  if (a & 0x08) s += ";1";
  if (a & 0x80) s += ";5";
  if ((a & 7) != 7) {
    s += ";3";
    s += kAnsiDigit[a & 7];
  }
  if ((a >> 4 & 7) != 0) {
    s += ";4";
    s += kAnsiDigit[a >> 4 & 7];
  }
  s += "m";
  return s;
}

bool BackgroundOnlyReaches(int from, uint8_t to) {
  if (from < 0) return false;
  const int bg = to >> 4 & 7;
  return (from & 0x8F) == (to & 0x8F) && (bg == 0 || bg == 1 || bg == 7);
}

// The cell a position must show after the writes, if the encoder may write it at all: what the
// art paints, or (unpainted) the blank that is already there.
struct Want {
  bool writable = false;
  bool ok = false;  // already shows what it must: may be passed over
  ArtCell cell;
};

// How a state was reached: the previous state follows from the kind and its argument.
struct Op {
  enum Kind : uint8_t { kNone, kSgr, kWrite, kSkip, kLineEnd } kind = kNone;
  uint8_t arg = 0;        // kSgr: the colour index before; kSkip: count; kLineEnd: column left
  uint8_t prev_pend = 0;  // kWrite: whether a wrap was pending before the write
};

// The search keeps one of these per state for the walk back, so it is packed into two bytes:
// kind in bits 0-2, prev_pend in bit 3, arg in bits 4-11.
using PackedOp = uint16_t;
PackedOp Pack(Op op) {
  return static_cast<PackedOp>(op.kind | (op.prev_pend & 1) << 3 | op.arg << 4);
}
Op Unpack(PackedOp v) {
  return Op{static_cast<Op::Kind>(v & 7), static_cast<uint8_t>(v >> 4), static_cast<uint8_t>(v >> 3 & 1)};
}

}  // namespace

std::string SgrChange(int from, uint8_t to) {
  if (BackgroundOnlyReaches(from, to)) {
    std::string s = "\x1b[4";
    s += kAnsiDigit[to >> 4 & 7];
    s += "m";
    const std::string full = FullSgr(to);
    return full.size() < s.size() ? full : s;
  }
  return FullSgr(to);
}

int LineEndBytes(uint8_t attr) {
  return static_cast<int>(AnsiColorSequence(7).size() + 2 + AnsiColorSequence(attr).size());
}

int GotoBytes(int col, int row) { return 3 + Digits(row) + 1 + Digits(col); }

void AppendPieces(std::vector<ScreenWrite>* writes, const std::vector<std::string>& tokens,
                  bool line_end, size_t limit) {
  std::string piece;
  for (const std::string& t : tokens) {
    if (!piece.empty() && piece.size() + t.size() > limit) {
      writes->push_back({ScreenWrite::kPrint, piece});
      piece.clear();
    }
    piece += t;
  }
  if (line_end)
    writes->push_back({ScreenWrite::kLine, piece});
  else if (!piece.empty())
    writes->push_back({ScreenWrite::kPrint, piece});
}

std::string WritesToBytes(const std::vector<ScreenWrite>& writes, uint8_t* attr) {
  Screen scratch;
  AnsiInterpreter interp;
  scratch.SetAttr(*attr);
  std::string out;
  auto feed = [&](const std::string& s) {
    out += s;
    for (const char c : s) interp.Feed(scratch, static_cast<uint8_t>(c));
  };
  for (const ScreenWrite& w : writes) {
    switch (w.kind) {
      case ScreenWrite::kPrint:
        feed(w.text);
        break;
      case ScreenWrite::kLine: {
        feed(w.text);
        const uint8_t a = scratch.Attr();
        feed(AnsiColorSequence(7));
        feed("\r\n");
        feed(AnsiColorSequence(a));
        break;
      }
      case ScreenWrite::kGoto:
        feed("\x1b[" + std::to_string(w.row) + ";" + std::to_string(w.col) + "H");
        break;
    }
  }
  *attr = scratch.Attr();
  return out;
}

EncodedScreen EncodeScreen(const EncodeSpec& spec) {
  const Canvas& art = *spec.art;

  std::vector<Want> want(kCells);
  for (int p = 0; p < kCells; ++p) {
    const int col = p % kCols + 1, row = p / kCols + 1;
    const ArtCell& a = art.At(col, row);
    const bool known = row >= spec.known_blank_from_row;
    Want& w = want[p];
    if (a.painted) {
      w.cell = a;
      w.writable = true;
      w.ok = known && CellShows(a, ' ', kBlankBlack);
    } else {
      w.ok = true;
      w.writable = known;
      w.cell = ArtCell{' ', kBlankBlack, kCareBlank, false};
    }
  }
  // ok_run[p]: cells from p to the end of its row that may be passed over; all_ok_from[p]: every
  // cell from p to the end of the screen may.
  std::vector<int> ok_run(kCells + 1, 0);
  std::vector<bool> all_ok_from(kCells + 1, true);
  for (int p = kCells - 1; p >= 0; --p) {
    ok_run[p] = want[p].ok ? 1 + (p % kCols == kCols - 1 ? 0 : ok_run[p + 1]) : 0;
    all_ok_from[p] = want[p].ok && all_ok_from[p + 1];
  }

  // The colours worth being in: every one a cell asks for, the cheapest for each blank or block
  // that leaves bits open, each of those with its background swapped, light grey (after a reset).
  std::vector<uint8_t> attrs;
  auto add = [&](uint8_t a) {
    if (std::find(attrs.begin(), attrs.end(), a) == attrs.end()) attrs.push_back(a);
  };
  add(7);
  if (spec.start_attr >= 0) add(static_cast<uint8_t>(spec.start_attr));
  for (const Want& w : want) {
    if (!w.writable) continue;
    const uint8_t open = static_cast<uint8_t>(~w.cell.care);
    add(static_cast<uint8_t>((w.cell.attr & w.cell.care) | (0x07 & open)));
  }
  for (size_t i = 0, n = attrs.size(); i < n; ++i)
    for (const int bg : {0, 1, 7}) add(static_cast<uint8_t>((attrs[i] & 0x8F) | bg << 4));
  const int na = static_cast<int>(attrs.size());
  const int unknown = na;  // an extra colour index for "not known yet"
  const int nslots = na + 1;

  std::vector<std::vector<int>> sgr_cost(nslots, std::vector<int>(na));
  std::vector<int> full_cost(na);
  std::vector<std::vector<int>> same_fg(na);  // colours a background-only change may start from
  for (int t = 0; t < na; ++t) {
    full_cost[t] = static_cast<int>(FullSgr(attrs[t]).size());
    for (int f = 0; f < na; ++f)
      if (BackgroundOnlyReaches(attrs[f], attrs[t])) same_fg[t].push_back(f);
  }
  for (int f = 0; f < nslots; ++f)
    for (int t = 0; t < na; ++t)
      sgr_cost[f][t] = static_cast<int>(SgrChange(f == unknown ? -1 : attrs[f], attrs[t]).size());
  std::vector<int64_t> arrived(nslots);

  // States: position (0..kCells), colour slot, pending wrap (after a write into column 80 the
  // next thing sent must be a character, where the two kinds of terminal agree again).
  //
  // Every move stays in its row or goes to the start of the next one, so the costs live in a ring
  // of kCols + 1 positions (a position's slots are cleared once it is done, ready for the position
  // kCols + 1 further on), and how each state was reached is kept for one row at a time. What
  // enters each row (the costs and moves at its first position) is saved; the walk back searches
  // each row again from there, with the same moves in the same order, to learn how its states were
  // reached. Twice the work of one search, in a few kilobytes instead of a few hundred.
  auto state = [&](int p, int a, int pend) { return (p * nslots + a) * 2 + pend; };
  const int start_p = (spec.start_row - 1) * kCols + (spec.start_col - 1);
  constexpr int kRing = kCols + 1;
  std::vector<int32_t> ring(static_cast<size_t>(kRing) * nslots * 2, kInf);
  auto cost = [&](int s) -> int32_t& {
    const int p = s / 2 / nslots, rest = s - p * nslots * 2;
    return ring[static_cast<size_t>(p % kRing) * nslots * 2 + rest];
  };
  const size_t slots = static_cast<size_t>(nslots) * 2;
  std::vector<PackedOp> how(static_cast<size_t>(kCols + 1) * slots, Pack(Op{}));
  int how_row = -1;  // the row (from 0) whose moves `how` holds, from its first position on
  auto how_at = [&](int s) -> PackedOp& { return how[s - state(how_row * kCols, 0, 0)]; };
  std::vector<int32_t> entry_cost(static_cast<size_t>(kRows) * slots, kInf);
  std::vector<PackedOp> entry_how(static_cast<size_t>(kRows) * slots, Pack(Op{}));
  auto first_of_row = [&](int r) { return r == start_p / kCols ? start_p : r * kCols; };

  const int start_a = [&] {
    if (spec.start_attr < 0) return unknown;
    return static_cast<int>(std::find(attrs.begin(), attrs.end(), spec.start_attr) - attrs.begin());
  }();
  cost(state(start_p, start_a, 0)) = 0;

  const int end_p = (spec.end_row - 1) * kCols + (spec.end_col - 1);
  // The moves after the last state: ups, then a line end, then a skip right; or one goto.
  struct Finish {
    int ups = 0;
    bool line = false;
    int skip = 0;
    bool go = false;
  };
  int64_t best = kInf;
  int best_state = -1;
  Finish best_end;

  auto relax = [&](int to, int64_t c, Op op) {
    int32_t& have = cost(to);
    if (c < have) {
      have = static_cast<int32_t>(c);
      how_at(to) = Pack(op);
    }
  };

  // The moves out of position p; `finishing` also weighs ending there.
  auto step = [&](int p, bool finishing) {
    const int col = p % kCols + 1, row = p / kCols + 1;
    for (int pend = 0; pend < 2; ++pend) {
      // Colour changes at this position, from the costs of arriving here.
      // A full change costs the same from any colour, so only the two cheapest arrivals matter
      // for it; a background-only change needs the same foreground and blink.
      int first = -1, second = -1;
      for (int a = 0; a < nslots; ++a) {
        arrived[a] = cost(state(p, a, pend));
        if (arrived[a] >= kInf) continue;
        if (first < 0 || arrived[a] < arrived[first]) {
          second = first;
          first = a;
        } else if (second < 0 || arrived[a] < arrived[second]) {
          second = a;
        }
      }
      if (first < 0) continue;
      for (int t = 0; t < na; ++t) {
        const int f = first != t ? first : second;
        int64_t best_c = f >= 0 ? arrived[f] + full_cost[t] : kInf;
        int best_f = f;
        for (const int g : same_fg[t]) {
          if (g == t || arrived[g] >= kInf || arrived[g] + sgr_cost[g][t] >= best_c) continue;
          best_c = arrived[g] + sgr_cost[g][t];
          best_f = g;
        }
        if (best_f >= 0 && best_c < kInf)
          relax(state(p, t, pend), best_c, Op{Op::kSgr, static_cast<uint8_t>(best_f)});
      }
    }
    for (int pend = 0; pend < 2; ++pend) {
      for (int a = 0; a < nslots; ++a) {
        const int s = state(p, a, pend);
        const int64_t c = cost(s);
        if (c >= kInf) continue;
        const Want& w = want[p];
        const bool fits = a != unknown && w.writable && CellShows(w.cell, w.cell.ch, attrs[a]);
        if (fits && !(col == kCols && row == spec.last_row))
          relax(state(p + 1, a, col == kCols ? 1 : 0), c + 1, Op{Op::kWrite, 0, static_cast<uint8_t>(pend)});
        if (pend) continue;
        // Passing over cells pays only to reach a cell to write, column 80 (to wrap) or the end:
        // stopping short and writing the rest of the way is never shorter.
        const int max_skip = std::min(ok_run[p], kCols - col);
        const int targets[3] = {ok_run[p], kCols - col, row == spec.end_row ? spec.end_col - col : 0};
        for (int i = 0; i < 3; ++i) {
          const int k = targets[i];
          if (k < 1 || k > max_skip || (i > 0 && k == targets[0]) || (i == 2 && k == targets[1])) continue;
          relax(state(p + k, a, 0), c + SkipBytes(k), Op{Op::kSkip, static_cast<uint8_t>(k)});
        }
        const uint8_t cur = a == unknown ? 0xFF : attrs[a];
        const int le = LineEndBytes(cur);
        if (ok_run[p] >= kCols - col + 1 && row < spec.last_row)
          relax(state(row * kCols, a, 0), c + le, Op{Op::kLineEnd, static_cast<uint8_t>(col)});

        // Finishing here: everything from p on already shows what it must.
        if (!finishing || !all_ok_from[p]) continue;
        int64_t extra = kInf;
        Finish how_end;
        if (p == end_p) {
          extra = 0;
        } else if (spec.end == EndKind::kAt && spec.goto_allowed) {
          extra = GotoBytes(spec.end_col, spec.end_row);
          how_end.go = true;
        }
        if (p > end_p && spec.end == EndKind::kAt && col <= spec.end_col) {
          // Straight up to the end row, then right.
          const int ups = row - spec.end_row;
          const int64_t e = 3LL * ups + (spec.end_col > col ? SkipBytes(spec.end_col - col) : 0);
          if (e < extra) {
            extra = e;
            how_end = Finish{ups, false, spec.end_col > col ? spec.end_col - col : 0, false};
          }
        }
        if (p > end_p && spec.end_row > 1) {
          // Up to the row above the end, a line end, then right to the end column.
          const int ups = row - spec.end_row + 1;
          const int64_t e = 3LL * ups + le + (spec.end_col > 1 ? SkipBytes(spec.end_col - 1) : 0);
          if (e < extra) {
            extra = e;
            how_end = Finish{ups, true, spec.end_col - 1, false};
          }
        }
        if (extra < kInf && c + extra < best) {
          best = c + extra;
          best_state = s;
          best_end = how_end;
        }
      }
    }
    std::fill_n(ring.begin() + static_cast<std::ptrdiff_t>(p % kRing) * nslots * 2, nslots * 2, kInf);
  };
  // Starts keeping the moves of row r (from 0): its first position's come from the row above.
  auto begin_row = [&](int r, const PackedOp* entering) {
    how_row = r;
    std::fill(how.begin(), how.end(), Pack(Op{}));
    const int first = first_of_row(r);
    std::copy_n(entering, slots, how.begin() + static_cast<std::ptrdiff_t>(first - r * kCols) * slots);
  };
  auto last_of_row = [&](int r) { return std::min(kCells, (r + 1) * kCols) - 1; };

  for (int p = start_p; p < kCells; ++p) {
    const int r = p / kCols;
    if (r + 1 > spec.last_row) break;
    if (p == first_of_row(r)) {
      // Entering a new row: save what enters it, then keep its moves.
      std::vector<PackedOp> entering(slots, Pack(Op{}));
      if (r != start_p / kCols) std::copy_n(how.begin() + static_cast<std::ptrdiff_t>(kCols) * slots, slots, entering.begin());
      for (size_t i = 0; i < slots; ++i) {
        entry_cost[r * slots + i] = ring[static_cast<size_t>(p % kRing) * slots + i];
        entry_how[r * slots + i] = entering[i];
      }
      begin_row(r, entering.data());
    }
    step(p, true);
  }
  // Searches row r again from what entered it, leaving its moves in `how`.
  auto replay = [&](int r) {
    std::fill(ring.begin(), ring.end(), kInf);
    const int first = first_of_row(r);
    std::copy_n(entry_cost.begin() + static_cast<std::ptrdiff_t>(r) * slots, slots,
                ring.begin() + static_cast<std::ptrdiff_t>(first % kRing) * slots);
    begin_row(r, entry_how.data() + static_cast<size_t>(r) * slots);
    for (int p = first; p <= last_of_row(r); ++p) step(p, false);
  };

  EncodedScreen out;
  // No way to the end: only when the end lies above and left of where the art ends, on row 1,
  // without a DoorGotoXY; no screen asks for that.
  if (best_state < 0) return out;

  // Walk back to the start, then forward into tokens and writes.
  struct Step {
    int p, a;
    Op op;
  };
  std::vector<Step> path;
  for (int s = best_state;;) {
    const int pend = s % 2, a = s / 2 % nslots, p = s / 2 / nslots;
    if (p / kCols != how_row) replay(p / kCols);
    const Op op = Unpack(how_at(s));
    if (op.kind == Op::kNone) break;
    path.push_back({p, a, op});
    switch (op.kind) {
      case Op::kSgr:
        s = state(p, op.arg, pend);
        break;
      case Op::kWrite:
        s = state(p - 1, a, op.prev_pend);
        break;
      case Op::kSkip:
        s = state(p - op.arg, a, 0);
        break;
      case Op::kLineEnd:
        s = state(p - kCols + op.arg - 1, a, 0);
        break;
      case Op::kNone:
        break;
    }
  }
  std::reverse(path.begin(), path.end());

  // Tokens go straight into pieces (as AppendPieces cuts them), not held for the whole screen.
  std::string piece;
  auto token = [&](const std::string& t) {
    if (!piece.empty() && piece.size() + t.size() > spec.piece_limit) {
      out.writes.push_back({ScreenWrite::kPrint, piece});
      piece.clear();
    }
    piece += t;
  };
  auto line_end = [&] {
    out.writes.push_back({ScreenWrite::kLine, piece});
    piece.clear();
  };
  for (const Step& st : path) {
    switch (st.op.kind) {
      case Op::kSgr:
        token(SgrChange(st.op.arg == unknown ? -1 : attrs[st.op.arg], attrs[st.a]));
        break;
      case Op::kWrite:
        token(std::string(1, static_cast<char>(want[st.p - 1].cell.ch)));
        break;
      case Op::kSkip:
        token(Skip(st.op.arg));
        break;
      case Op::kLineEnd:
        line_end();
        break;
      case Op::kNone:
        break;
    }
  }
  for (int i = 0; i < best_end.ups; ++i) token("\x1b[A");
  if (best_end.line) line_end();
  if (best_end.skip > 0) token(Skip(best_end.skip));
  if (spec.end == EndKind::kText) token("\x1b[0m\x1b[255D");
  if (!piece.empty()) out.writes.push_back({ScreenWrite::kPrint, piece});
  if (best_end.go) out.writes.push_back({ScreenWrite::kGoto, "", spec.end_col, spec.end_row});

  uint8_t attr = spec.start_attr >= 0 ? static_cast<uint8_t>(spec.start_attr) : 7;
  out.bytes = static_cast<int64_t>(WritesToBytes(out.writes, &attr).size());
  out.end_attr = attr;
  return out;
}

EncodedScreen EncodeRowByRow(const EncodeSpec& spec) {
  const Canvas& art = *spec.art;
  EncodedScreen out;
  int attr = spec.start_attr;
  int last_painted_row = 0;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c)
      if (art.Painted(c, r)) last_painted_row = r;
  bool wrapped = false;
  auto put = [&](std::vector<std::string>& tokens, uint8_t want, uint8_t ch) {
    if (want != attr) {
      tokens.push_back(AnsiColorSequence(want));
      attr = want;
    }
    tokens.emplace_back(1, static_cast<char>(ch));
  };
  for (int row = spec.start_row; row <= last_painted_row; ++row) {
    int last = wrapped ? 1 : 0;  // after a wrap the next thing sent must be a character
    for (int c = 1; c <= kCols; ++c)
      if (art.Painted(c, row)) last = c;
    std::vector<std::string> tokens;
    for (int c = 1; c <= last; ++c) {
      const ArtCell& a = art.At(c, row);
      put(tokens, a.painted ? a.attr : 0x07, a.painted ? a.ch : ' ');
    }
    wrapped = last == kCols;
    AppendPieces(&out.writes, tokens, !wrapped, spec.piece_limit);
  }
  // Then the same way to the end as the real encoding takes.
  int cur_row = last_painted_row + 1;
  std::vector<std::string> tail;
  if (wrapped) put(tail, 0x07, ' ');
  if (spec.end == EndKind::kAt && spec.goto_allowed) {
    AppendPieces(&out.writes, tail, false, spec.piece_limit);
    out.writes.push_back({ScreenWrite::kGoto, "", spec.end_col, spec.end_row});
  } else {
    if (wrapped || cur_row != spec.end_row) {
      for (; cur_row >= spec.end_row; --cur_row) tail.push_back("\x1b[A");
      AppendPieces(&out.writes, tail, true, spec.piece_limit);
      tail.clear();
      for (++cur_row; cur_row < spec.end_row; ++cur_row) out.writes.push_back({ScreenWrite::kLine, ""});
    }
    if (spec.end_col > 1) tail.push_back(Skip(spec.end_col - 1));
    if (spec.end == EndKind::kText) tail.push_back("\x1b[0m\x1b[255D");
    AppendPieces(&out.writes, tail, false, spec.piece_limit);
  }
  uint8_t a = spec.start_attr >= 0 ? static_cast<uint8_t>(spec.start_attr) : 7;
  out.bytes = static_cast<int64_t>(WritesToBytes(out.writes, &a).size());
  out.end_attr = a;
  return out;
}

namespace {

// Cells [first, last] of one canvas row as the fewest bytes, from `start_attr` (-1 unknown).
std::string EncodeRun(const Canvas& art, int row, int first, int last, int start_attr, uint8_t* end_attr) {
  Canvas one;
  for (int col = first; col <= last; ++col) {
    const ArtCell& a = art.At(col, row);
    if (a.painted) one.Put(col, 1, a.ch, a.attr, a.care);
  }
  EncodeSpec spec;
  spec.art = &one;
  spec.known_blank_from_row = kRows + 1;  // nothing is known of the screen beneath
  spec.start_col = first;
  spec.start_attr = start_attr;
  spec.end = EndKind::kAt;
  spec.end_col = last + 1;
  spec.end_row = 1;
  spec.last_row = 1;
  const EncodedScreen e = EncodeScreen(spec);
  std::string bytes;
  for (const ScreenWrite& w : e.writes) bytes += w.text;
  *end_attr = start_attr < 0 && bytes.empty() ? 7 : e.end_attr;
  return bytes;
}

}  // namespace

FileRow EncodeFileRow(const Canvas& art, int row, int last_col, int split_col, int start_attr) {
  FileRow out;
  if (split_col <= 1 || split_col > last_col) {
    out.lines.push_back(EncodeRun(art, row, 1, last_col, start_attr, &out.end_attr));
    return out;
  }
  uint8_t mid = 7;
  std::string first = EncodeRun(art, row, 1, split_col - 1, start_attr, &mid);
  std::string second = EncodeRun(art, row, split_col, last_col, mid, &out.end_attr);
  out.lines.push_back(first + "\x1b[A");
  out.lines.push_back(Skip(split_col - 1) + second);
  return out;
}
