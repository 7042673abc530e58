#include "bench/screens/search_encoder.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "platform/ansi_interpreter.h"
#include "platform/pc_colors.h"
#include "platform/screen.h"

namespace {

constexpr int kCols = Canvas::kCols;
constexpr int kRows = Canvas::kRows;
constexpr int kCells = kCols * kRows;
// No cost yet. Every byte 0x3F, so the search's costs start out as one memset; any sum of it and
// a few bytes still fits.
constexpr int32_t kInf = 0x3F3F3F3F;
constexpr uint8_t kBlankBlack = 0x0F;  // what a cleared cell holds (ResetScreen clears in white)

int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
int SkipBytes(int n) { return 3 + Digits(n); }
std::string Skip(int n) { return "\x1b[" + std::to_string(n) + "C"; }

std::string FullSgr(uint8_t a) { return SgrResetForm(a); }

// The lengths of a full change into each colour and of the door's line end with each colour in
// force, worked out once from the strings themselves.
struct ColourBytes {
  std::array<uint8_t, 256> full, line_end;
};
const ColourBytes& Lengths() {
  static const ColourBytes kBytes = [] {
    ColourBytes b;
    const size_t reset = AnsiColorSequence(7).size() + 2;
    for (int a = 0; a < 256; ++a) {
      b.full[static_cast<size_t>(a)] = static_cast<uint8_t>(FullSgr(static_cast<uint8_t>(a)).size());
      b.line_end[static_cast<size_t>(a)] = static_cast<uint8_t>(reset + AnsiColorSequence(static_cast<uint8_t>(a)).size());
    }
    return b;
  }();
  return kBytes;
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

}  // namespace

std::string SgrChange(int from, uint8_t to) {
  if (BackgroundOnlyReaches(from, to)) {
    std::string s = "\x1b[4";
    s += static_cast<char>('0' + PcAnsiColor(to >> 4));
    s += "m";
    const std::string full = FullSgr(to);
    return full.size() < s.size() ? full : s;
  }
  return FullSgr(to);
}

int LineEndBytes(uint8_t attr) { return Lengths().line_end[attr]; }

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

namespace {

// How a state was reached: the previous state follows from the kind and its argument.
struct Op {
  enum Kind : uint8_t { kNone, kSgr, kWrite, kSkip, kLineEnd } kind = kNone;
  int arg = 0;            // kSgr: the colour index before; kSkip: count; kLineEnd: column left
  uint8_t prev_pend = 0;  // kWrite: whether a wrap was pending before the write
};

// One per state for the walk back: kind in bits 0-2, prev_pend in bit 3, arg above (twelve bits:
// wide enough for every colour a screen can hold, the "unknown" one after them, and any column).
using PackedOp = uint16_t;
[[gnu::always_inline]] inline PackedOp Pack(Op op) {
  return static_cast<PackedOp>(op.kind) | static_cast<PackedOp>(op.prev_pend & 1) << 3 |
         static_cast<PackedOp>(op.arg) << 4;
}
Op Unpack(PackedOp v) {
  return Op{static_cast<Op::Kind>(v & 7), static_cast<int>(v >> 4), static_cast<uint8_t>(v >> 3 & 1)};
}

// The moves after the last state: ups, then a line end, then a skip right; or one goto.
struct Finish {
  int ups = 0;
  bool line = false;
  int skip = 0;
  bool go = false;
};

// The shortest writes for a picture, found as the cheapest path through the states (position,
// colour in force, wrap pending) from the start to the end the caller names. Every move stays in
// its row or goes to the start of the next one, so the costs, and how each state was reached,
// live in a ring of kCols + 1 positions. How each state that got a cost was reached is kept, four
// bytes a state, as its position is left: a few thousand states for a whole screen, far less
// than room for every state at every position (a few hundred kilobytes per screen).
//
// Only the states worth having are kept: a colour is taken up where it can write the cell (or a
// row may end), and a colour that could be taken up later at no more cost is not carried along
// over cells passed by.
class ScreenEncoder {
 public:
  explicit ScreenEncoder(const EncodeSpec& spec) : spec_(spec), art_(*spec.art) {}

  EncodedScreen Run() {
    FindWantedCells();
    CollectColours();
    PriceColourChanges();
    Search();
    FreeSearch();
    EncodedScreen out;
    // No way to the end: only when the end lies above and left of where the art ends, on row 1,
    // without a DoorGotoXY; no screen asks for that.
    if (best_state_ < 0) return out;
    std::vector<PackedOp> path = WalkBack();
    std::vector<std::unique_ptr<uint32_t[]>>().swap(reached_);
    reached_count_buf_.reset();
    reached_count_ = nullptr;
    return Emit(path);
  }

 private:
  static constexpr int kRing = kCols + 1;

  // --- The picture: what each cell must show, and which may be passed over.
  // Per cell only what it is (the painted cells are read from the art): a byte a cell.
  static constexpr uint8_t kPainted = 1, kWritable = 2, kOk = 4;
  Want WantAt(int p) const {
    const uint8_t f = want_[static_cast<size_t>(p)];
    if (f & kPainted) return Want{true, (f & kOk) != 0, art_.Row(p / kCols + 1)[p % kCols]};
    return Want{(f & kWritable) != 0, true, ArtCell{' ', kBlankBlack, kCareBlank, false}};
  }
  bool OkAt(int p) const { return (want_[static_cast<size_t>(p)] & kOk) != 0; }

  // One pass over the cells for what each must show, the colours they ask for (every one a cell
  // asks for, the cheapest for each blank or block that leaves bits open) and their kinds.
  void FindWantedCells() {
    std::bitset<256> have;
    auto add = [&](uint8_t a) {
      if (!have[a]) attrs_.push_back(a);
      have[a] = true;
    };
    add(7);
    if (spec_.start_attr >= 0) add(static_cast<uint8_t>(spec_.start_attr));
    // Set with memset: a fill a cell at a time is dear in the instrumented builds.
    want_buf_ = std::make_unique_for_overwrite<uint8_t[]>(kCells);
    want_ = want_buf_.get();  // every cell is set below
    next_fg_buf_ = std::make_unique_for_overwrite<uint8_t[]>(kCells + 1);
    next_fg_ = next_fg_buf_.get();
    std::memset(next_fg_, kNoFg, kCells + 1);
    kind_of_buf_ = std::make_unique_for_overwrite<int16_t[]>(kCells);
    kind_of_ = kind_of_buf_.get();
    std::memset(kind_of_, 0xFF, kCells * sizeof(int16_t));  // -1
    // Cells alike in what they need share one list of the colours that write them.
    auto kind = [&](const std::pair<uint8_t, uint8_t>& k) {
      auto it = std::find(kinds_.begin(), kinds_.end(), k);
      if (it == kinds_.end()) it = kinds_.insert(kinds_.end(), k);
      return static_cast<int16_t>(it - kinds_.begin());
    };
    int16_t last = -1;  // neighbours are mostly alike: the last kind is tried first
    int16_t blank = -1;  // an unpainted cell's (its colour, light grey, is the first one)
    // Most rows of most pictures paint nothing: such a row is set whole.
    static const std::array<ArtCell, kCols> kUnpaintedRow{};
    std::array<int16_t, kCols> blank_kinds;
    std::bitset<kRows> unpainted;
    for (int row = 1, p = 0; row <= kRows; ++row) {
      const ArtCell* line = art_.Row(row);
      const bool known = row >= spec_.known_blank_from_row;
      if (std::memcmp(line, kUnpaintedRow.data(), sizeof kUnpaintedRow) == 0) {
        unpainted[static_cast<size_t>(row - 1)] = true;
        std::memset(want_ + p, kOk | (known ? kWritable : 0), kCols);
        if (known) {
          if (blank < 0) {
            blank = kind({kCareBlank, 0});
            blank_kinds.fill(blank);
          }
          std::memcpy(kind_of_ + p, blank_kinds.data(), sizeof blank_kinds);
        }
        p += kCols;
        continue;
      }
      for (int col = 0; col < kCols; ++col, ++p) {
        const ArtCell& a = line[col];
        if (!a.painted) {
          want_[p] = static_cast<uint8_t>(kOk | (known ? kWritable : 0));
          if (known) {
            if (blank < 0) {
              blank = kind({kCareBlank, 0});
              blank_kinds.fill(blank);
            }
            kind_of_[p] = blank;
          }
          continue;
        }
        want_[p] = static_cast<uint8_t>(kPainted | kWritable | (known && CellShows(a, ' ', kBlankBlack) ? kOk : 0));
        add(static_cast<uint8_t>((a.attr & a.care) | (0x07 & ~a.care)));
        if (a.care & 0x0F) next_fg_[p] = static_cast<uint8_t>(a.attr & 0x8F);  // turned below
        const std::pair<uint8_t, uint8_t> k{a.care, static_cast<uint8_t>(a.attr & a.care)};
        if (last < 0 || kinds_[static_cast<size_t>(last)] != k) last = kind(k);
        kind_of_[p] = last;
      }
    }
    // ok_run[p]: cells from p to the end of its row that may be passed over; from all_ok_from_
    // on, every cell to the end of the screen may. next_fg_[p]: the next cell's that shows one.
    ok_run_buf_ = std::make_unique_for_overwrite<uint8_t[]>(kCells + 1);
    ok_run_ = ok_run_buf_.get();
    ok_run_[kCells] = 0;  // the others are set below
    all_ok_from_ = kCells;
    uint8_t next = kNoFg;
    const uint8_t* flags = want_;
    uint8_t* run = ok_run_;
    uint8_t* fg = next_fg_;
    static constexpr std::array<uint8_t, kCols> kWholeRun = [] {
      std::array<uint8_t, kCols> r{};
      for (int i = 0; i < kCols; ++i) r[static_cast<size_t>(i)] = static_cast<uint8_t>(kCols - i);
      return r;
    }();
    for (int row = kRows - 1; row >= 0; --row) {
      const int first = row * kCols;
      if (unpainted[static_cast<size_t>(row)]) {  // every cell may be passed over; none shows a foreground
        std::memcpy(run + first, kWholeRun.data(), kCols);
        if (all_ok_from_ == first + kCols) all_ok_from_ = first;
        std::memset(fg + first, next, kCols);
        continue;
      }
      for (int p = first + kCols - 1; p >= first; --p) {
        const bool ok = (flags[p] & kOk) != 0;
        run[p] = static_cast<uint8_t>(ok ? 1 + (p % kCols == kCols - 1 ? 0 : run[p + 1]) : 0);
        if (ok && all_ok_from_ == p + 1) all_ok_from_ = p;
        const uint8_t own = fg[p];
        fg[p] = next;
        if (own != kNoFg) next = own;
      }
    }
  }

  // --- The colours worth being in: those the cells ask for, each of those with its background
  // swapped, light grey (after a reset); and for each kind of cell, the colours that can write it.
  void CollectColours() {
    std::bitset<256> have;
    for (const uint8_t a : attrs_) have[a] = true;
    for (size_t i = 0, n = attrs_.size(); i < n; ++i)
      for (const int bg : {0, 1, 7}) {
        const uint8_t a = static_cast<uint8_t>((attrs_[i] & 0x8F) | bg << 4);
        if (!have[a]) attrs_.push_back(a);
        have[a] = true;
      }
    na_ = static_cast<int>(attrs_.size());
    attr_index_.fill(-1);
    for (int t = 0; t < na_; ++t) attr_index_[attrs_[t]] = t;
    unknown_ = na_;  // an extra colour index for "not known yet"
    std::array<int16_t, 256> group_of_fg;
    group_of_fg.fill(-1);
    colours_.assign(static_cast<size_t>(na_) + 1, Colour{});
    colour_ = colours_.data();
    for (int t = 0; t < na_; ++t) {
      int16_t& g = group_of_fg[attrs_[t] & 0x8F];
      if (g < 0) g = static_cast<int16_t>(nfg_++);
      colour_[t].fg_group = static_cast<uint16_t>(g);
    }
    fg_best_.assign(static_cast<size_t>(nfg_) * 2, FgBest{});
    words_ = (static_cast<size_t>(na_) + 63) / 64;
    taken_.assign(words_, 0);
    nslots_ = na_ + 1;
    slots_ = static_cast<size_t>(nslots_) * 2;
    for (const auto& [care, attr] : kinds_) {
      std::vector<int> fit;
      for (int t = 0; t < na_; ++t)
        if ((attrs_[t] & care) == attr) fit.push_back(t);
      writers_.push_back(std::move(fit));
    }
  }

  // --- What each colour change costs: a full change costs the same from any colour; a
  // background-only change needs the same foreground and blink.
  void PriceColourChanges() {
    const ColourBytes& bytes = Lengths();
    for (int t = 0; t < na_; ++t) {
      Colour& c = colour_[t];
      c.attr = attrs_[t];
      c.full = bytes.full[c.attr];
      c.bg = std::min<uint8_t>(5, c.full);
      c.bg_reachable = BackgroundOnlyReaches(c.attr, c.attr);
      c.line_end = bytes.line_end[c.attr];
    }
    colour_[unknown_].line_end = bytes.line_end[0xFF];
    // For the line ends in other colours: per length of a line end, the colours whose line end
    // is shorter (a line end is one of a few lengths); per foreground, its colours that a
    // background-only change reaches.
    size_t longest = 0;
    for (int t = 0; t < nslots_; ++t) longest = std::max<size_t>(longest, colour_[t].line_end);
    shorter_end_.assign((longest + 1) * words_, 0);
    bg_members_.assign(static_cast<size_t>(nfg_) * words_, 0);
    for (int t = 0; t < na_; ++t) {
      const uint64_t bit = uint64_t{1} << (t & 63);
      const size_t word = static_cast<size_t>(t) >> 6;
      for (size_t len = colour_[t].line_end + 1u; len <= longest; ++len) shorter_end_[len * words_ + word] |= bit;
      if (colour_[t].bg_reachable) bg_members_[colour_[t].fg_group * words_ + word] |= bit;
    }
  }

  // --- States and their costs. The accessors the search runs through for every state are
  // inlined in every build: the sanitizer builds otherwise leave them out of line.
  int State(int p, int a, int pend) const { return (p * nslots_ + a) * 2 + pend; }
  [[gnu::always_inline]] size_t RingIndex(int p, int a, int pend) const {
    return static_cast<size_t>(p % kRing) * slots_ + static_cast<size_t>(a) * 2 + static_cast<size_t>(pend);
  }
  [[gnu::always_inline]] int32_t& Cost(int p, int a, int pend) { return cost_at_[RingIndex(p, a, pend)]; }
  [[gnu::always_inline]] int32_t CostAt(int p, int a, int pend) const { return cost_at_[RingIndex(p, a, pend)]; }
  // The colours with a cost at a position, in the order they got one; each appears at most once.
  struct LiveList {
    uint16_t* at;
    int* count;
    [[gnu::always_inline]] const uint16_t* begin() const { return at; }
    [[gnu::always_inline]] const uint16_t* end() const { return at + *count; }
    [[gnu::always_inline]] size_t size() const { return static_cast<size_t>(*count); }
    [[gnu::always_inline]] bool empty() const { return *count == 0; }
    [[gnu::always_inline]] void push_back(int a) { at[(*count)++] = static_cast<uint16_t>(a); }
    [[gnu::always_inline]] void clear() { *count = 0; }
  };
  [[gnu::always_inline]] LiveList Live(int p, int pend) {
    const size_t i = static_cast<size_t>(p % kRing) * 2 + static_cast<size_t>(pend);
    return LiveList{live_at_ + i * static_cast<size_t>(nslots_), live_count_at_ + i};
  }
  [[gnu::always_inline]] PackedOp& How(int p, int a, int pend) { return how_at_[RingIndex(p, a, pend)]; }

  // Whether the state got cheaper.
  [[gnu::always_inline]] bool Relax(int p, int a, int pend, int32_t c, Op op) {
    int32_t& have = Cost(p, a, pend);
    if (c >= have) return false;
    if (have >= kInf) {
      Live(p, pend).push_back(a);
      arrived_[static_cast<size_t>(p) >> 6] |= uint64_t{1} << (p & 63);
    }
    have = c;
    How(p, a, pend) = Pack(op);
    return true;
  }

  // The two best states at the position being stepped from among the colours of each
  // foreground (with blink), best first: the lowest cost, of equal ones the first colour. A
  // background-only change comes from the best of them other than the colour it goes to.
  // Costs there only fall while it is stepped from, so two are always enough.
  [[gnu::always_inline]] bool Better(int p, int pend, int g, int h) const {
    const int32_t cg = CostAt(p, g, pend), ch = CostAt(p, h, pend);
    return cg < ch || (cg == ch && g < h);
  }
  void KeepTwoBestOfForeground(int pos, int pending_wrap, int colour) {
    if (colour == unknown_) return;
    const size_t i = static_cast<size_t>(pending_wrap) * static_cast<size_t>(nfg_) + colour_[colour].fg_group;
    FgBest& b = fg_best_.data()[i];
    if (b.stamp != stamp_) {
      b = FgBest{stamp_, static_cast<int16_t>(colour), -1};
    } else if (b.first == colour) {
    } else if (b.second == colour) {
      if (Better(pos, pending_wrap, colour, b.first)) std::swap(b.first, b.second);
    } else if (Better(pos, pending_wrap, colour, b.first)) {
      b.second = b.first;
      b.first = static_cast<int16_t>(colour);
    } else if (b.second < 0 || Better(pos, pending_wrap, colour, b.second)) {
      b.second = static_cast<int16_t>(colour);
    }
  }
  // Also the two cheapest arrivals of all, for each pending wrap (of equal ones the first).
  void RankArrivals(int p) {
    ++stamp_;
    for (int pend = 0; pend < 2; ++pend) {
      int first = -1, second = -1;
      int32_t first_c = kInf, second_c = kInf;
      for (const int a : Live(p, pend)) {
        KeepTwoBestOfForeground(p, pend, a);
        const int32_t c = CostAt(p, a, pend);
        if (first < 0 || c < first_c) {
          second = first;
          second_c = first_c;
          first = a;
          first_c = c;
        } else if (second < 0 || c < second_c) {
          second = a;
          second_c = c;
        }
      }
      arrived_best_[pend] = {first, second, first_c};
    }
  }
  void ClearPosition(int p) {
    for (int pend = 0; pend < 2; ++pend) {
      for (const int a : Live(p, pend)) Cost(p, a, pend) = kInf;
      Live(p, pend).clear();
    }
  }
  // --- The search, forward over every position.
  void Search() {
    start_p_ = (spec_.start_row - 1) * kCols + (spec_.start_col - 1);
    end_p_ = (spec_.end_row - 1) * kCols + (spec_.end_col - 1);
    // Only the costs need a first value: a colour's place in a list and how a state was reached
    // are read only once it has a cost.
    const size_t ring_size = static_cast<size_t>(kRing) * slots_;
    ring_ = std::make_unique_for_overwrite<int32_t[]>(ring_size);
    std::memset(ring_.get(), 0x3F, ring_size * sizeof(int32_t));
    live_ = std::make_unique_for_overwrite<uint16_t[]>(static_cast<size_t>(kRing) * 2 * static_cast<size_t>(nslots_));
    live_count_.assign(static_cast<size_t>(kRing) * 2, 0);
    how_ = std::make_unique_for_overwrite<PackedOp[]>(ring_size);
    cost_at_ = ring_.get();
    how_at_ = how_.get();
    live_at_ = live_.get();
    live_count_at_ = live_count_.data();
    start_a_ =
        spec_.start_attr < 0
            ? unknown_
            : static_cast<int>(std::find(attrs_.begin(), attrs_.end(), spec_.start_attr) - attrs_.begin());
    Relax(start_p_, start_a_, 0, 0, Op{});
    // Past the row below the last one with a cell to write and below the end's row, every way on
    // only goes further from the end and costs more: the search stops there.
    // (Every cell from all_ok_from_ on may be passed over: the last one to write is just before.)
    const int last_needed = all_ok_from_ > 0 ? std::max(spec_.end_row, (all_ok_from_ - 1) / kCols + 1) : spec_.end_row;
    const int stop_row = std::min(spec_.last_row, last_needed + 1);
    reached_count_buf_ = std::make_unique_for_overwrite<uint16_t[]>(kCells);
    reached_count_ = reached_count_buf_.get();
    std::memset(reached_count_, 0, kCells * sizeof(uint16_t));
    // Most positions are passed over by a skip or a line end: the search goes from one position
    // that was reached to the next.
    for (int p = start_p_; p < kCells && p / kCols < stop_row;) {
      StepFrom(p);
      const int next = NextReached(p + 1);
      PassOver(p + 1, std::min(next, kCells) - 1);
      p = next;
    }
  }

  // The first position from `from` on that a move reached (past the last one: kCells + kCols).
  int NextReached(int from) const {
    constexpr int kEnd = kCells + kCols;
    if (from >= kEnd) return kEnd;
    size_t w = static_cast<size_t>(from) >> 6;
    uint64_t bits = arrived_[w] & (~uint64_t{0} << (from & 63));
    while (bits == 0) {
      if (++w == arrived_.size()) return kEnd;
      bits = arrived_[w];
    }
    return static_cast<int>(w * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
  }

  // The last position up to `from` that a move reached (none: -1).
  int PrevReached(int from) const {
    if (from < 0) return -1;
    size_t w = static_cast<size_t>(from) >> 6;
    uint64_t bits = arrived_[w] & (~uint64_t{0} >> (63 - (from & 63)));
    while (bits == 0) {
      if (w == 0) return -1;
      bits = arrived_[--w];
    }
    return static_cast<int>(w * 64 + 63 - static_cast<size_t>(__builtin_clzll(bits)));
  }

  // Positions first to last, which nothing reached: a row may not end from one where a cell to
  // write follows, so the cheapest way to end the row so far starts again after it.
  void PassOver(int first, int last) {
    if (first > last) return;
    auto may_end = [&](int r) { return ok_run_[r] >= kCols - r % kCols && r / kCols + 1 < spec_.last_row; };
    if (!may_end(first)) {
      row_end_best_ = kInf;
      return;
    }
    for (int r = (first / kCols + 1) * kCols; r <= last; r += kCols)
      if (!may_end(r)) {
        row_end_best_ = kInf;
        return;
      }
  }

  // How each state was reached, kept as its position is left (its costs are final then), in
  // the order of the positions: per state its colour, pending wrap and move.
  void KeepHowReached(int p, int a, int pend) {
    if (reached_n_ % kBlock == 0) {
      reached_.push_back(std::make_unique_for_overwrite<uint32_t[]>(kBlock));
      reached_block_ = reached_.back().get();
    }
    reached_block_[reached_n_++ % kBlock] = static_cast<uint32_t>(a << 1 | pend) << 16 | How(p, a, pend);
    ++reached_count_[static_cast<size_t>(p)];
  }
  uint32_t Reached(size_t i) const { return reached_[i / kBlock][i % kBlock]; }

  // The moves out of position p, and ending there.
  void StepFrom(int p) {
    const int col = p % kCols + 1, row = p / kCols + 1;
    const bool row_may_end = ok_run_[p] >= kCols - col + 1 && row < spec_.last_row;
    if (Live(p, 0).empty() && Live(p, 1).empty()) {  // passed over: nothing arrives here
      if (!row_may_end) row_end_best_ = kInf;
      return;
    }
    RankArrivals(p);
    const Want cell = WantAt(p);
    for (int pend = 0; pend < 2; ++pend) ChangeColours(p, pend, cell);
    if (row_may_end) ChangeColoursToEndTheRow(p, row);
    else row_end_best_ = kInf;
    for (int pend = 0; pend < 2; ++pend) MoveOn(p, pend, cell);
    for (int pend = 0; pend < 2; ++pend)
      for (const int a : Live(p, pend)) KeepHowReached(p, a, pend);
    ClearPosition(p);
  }

  // Colour changes at p, from the costs of arriving there, into the colours that can write the
  // cell.
  void ChangeColours(int p, int pend, const Want& w) {
    const LiveList live = Live(p, pend);
    if (live.empty() || kind_of_[p] < 0) return;
    // The states that arrived here; the changes below add to the list after them.
    const std::span<const uint16_t> arrived_at(live.begin(), live.size());
    const auto [first, second, first_c] = arrived_best_[pend];
    // No change costs less than four bytes, and none starts below the cheapest arrival.
    const int32_t no_change_beats = first_c + 4;
    const std::vector<int>* writers = &writers_[static_cast<size_t>(kind_of_[p])];
    if (w.cell.care == kCareBlank) {
      // A blank shows only its background: of the many colours that write it, those worth
      // taking up keep a foreground in force, take the next one a cell needs, or are plain
      // light grey. Each foreground has one such colour; they are taken in the writers' order.
      const int bg = w.cell.attr & 0x70;
      // Marked in a bitmap, so they come out in order and each once.
      uint64_t* mark = taken_.data();
      auto add = [&](int fg) {
        const int t = attr_index_[static_cast<size_t>(fg | bg)];
        if (t >= 0) mark[static_cast<size_t>(t) >> 6] |= uint64_t{1} << (t & 63);
      };
      for (const int a : arrived_at)
        if (a != unknown_) add(colour_[a].attr & 0x8F);
      if (next_fg_[p] != kNoFg) add(next_fg_[p]);
      add(0x07);
      std::vector<int>& take = blank_writers_;
      take.clear();
      for (size_t i = 0, n = taken_.size(); i < n; ++i)
        for (uint64_t bits = std::exchange(mark[i], 0); bits != 0; bits &= bits - 1)
          take.push_back(static_cast<int>(i * 64 + static_cast<size_t>(__builtin_ctzll(bits))));
      writers = &take;
    }
    for (const int t : *writers) {
      if (CostAt(p, t, pend) <= no_change_beats) continue;
      const int f = first != t ? first : second;
      int32_t best_c = f >= 0 ? CostAt(p, f, pend) + colour_[t].full : kInf;  // (it may have fallen)
      const int best_f = CheapestBackgroundChange(p, pend, t, &best_c, f);
      if (best_f >= 0 && best_c < kInf && Relax(p, t, pend, best_c, Op{Op::kSgr, best_f}))
        KeepTwoBestOfForeground(p, pend, t);
    }
  }

  // The cheapest state at (p, pend) that reaches colour t by changing only the background, if
  // that beats `*best_c` (then lowered to it); else `otherwise`. Of equal ones, the first colour.
  [[gnu::always_inline]] int CheapestBackgroundChange(int p, int pend, int t, int32_t* best_c, int otherwise) {
    if (!colour_[t].bg_reachable) return otherwise;
    const FgBest& b = fg_best_.data()[static_cast<size_t>(pend) * static_cast<size_t>(nfg_) + colour_[t].fg_group];
    if (b.stamp != stamp_) return otherwise;
    const int g = b.first != t ? b.first : b.second;
    if (g < 0) return otherwise;
    const int32_t via = CostAt(p, g, pend) + colour_[t].bg;
    if (via >= *best_c) return otherwise;
    *best_c = via;
    return g;
  }

  // Where the row may end, a change of colour just before the line end can pay (the door's line
  // end restores the colour in force, in its full form): the line ends in every colour, each
  // from the cheapest way into it here. The change is kept as the way the state was reached, and
  // its cost only where it is the state's own.
  void ChangeColoursToEndTheRow(int p, int row) {
    const LiveList here = Live(p, 0);
    if (here.empty()) return;
    if (p % kCols == 0 || p == start_p_) row_end_best_ = kInf;
    int first = -1;
    int32_t best_here = kInf;
    for (const int a : here) {
      const int32_t c = CostAt(p, a, 0);
      if (first < 0 || c < best_here) {
        first = a;
        best_here = c;
      }
    }
    // The same line ends from an earlier place in the row cost no more.
    if (best_here >= row_end_best_) return;
    row_end_best_ = best_here;
    // A change here pays only where it beats the cheapest line end with the change made on the
    // next row: where the colour's own line end is shorter, or a background-only change reaches
    // it. Those colours are marked, and taken in order.
    uint64_t* mark = taken_.data();
    std::memcpy(mark, &shorter_end_[colour_[first].line_end * words_], words_ * sizeof(uint64_t));
    for (const int a : here) {
      if (a == unknown_) continue;
      const uint64_t* group = &bg_members_[colour_[a].fg_group * words_];
      for (size_t i = 0; i < words_; ++i) mark[i] |= group[i];
    }
    for (size_t i = 0; i < words_; ++i)
      for (uint64_t bits = std::exchange(mark[i], 0); bits != 0; bits &= bits - 1) {
        const int t = static_cast<int>(i * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
        // Only colours without a state here are changed into, so the cheapest state is never one.
        if (CostAt(p, t, 0) < kInf) continue;  // a state of its own: it ends the row itself
        int32_t best_c = best_here + colour_[t].full;
        const int best_f = CheapestBackgroundChange(p, 0, t, &best_c, first);
        if (best_f < 0 || best_c >= kInf) continue;
        const int32_t c = best_c + colour_[t].line_end;
        if (c >= best_here + colour_[first].line_end + colour_[t].full) continue;
        if (c >= CostAt(row * kCols, t, 0)) continue;
        How(p, t, 0) = Pack(Op{Op::kSgr, best_f});
        KeepHowReached(p, t, 0);
        Relax(row * kCols, t, 0, c, Op{Op::kLineEnd, p % kCols + 1});
      }
  }

  // Writing the cell, passing over cells, a line end; and ending here.
  void MoveOn(int p, int pend, const Want& w) {
    const int col = p % kCols + 1, row = p / kCols + 1;
    const LiveList here = Live(p, pend);  // the moves lead only to later positions
    auto fits = [&](int a) { return a != unknown_ && w.writable && ((colour_[a].attr ^ w.cell.attr) & w.cell.care) == 0; };
    int32_t best = kInf;
    bool best_fits = false;
    int32_t best_le = kInf;
    for (const int a : here) {
      const int32_t c = CostAt(p, a, pend);
      if (c + colour_[a].line_end < best_le) best_le = c + colour_[a].line_end;
      if (c < best || (c == best && !best_fits)) {
        const bool f = fits(a);
        if (c < best || f) {
          best = c;
          best_fits = f;
        }
      }
    }
    // A wrap left pending by column 80 above is settled by writing this cell: such a state is
    // one byte from the next cell, and may then do all that one here can.
    if (!pend && col < kCols)
      for (const int a : Live(p, 1)) {
        if (!fits(a)) continue;
        const int32_t c = CostAt(p, a, 1) + 1;
        if (c + colour_[a].line_end < best_le) best_le = c + colour_[a].line_end;
        if (c < best) {
          best = c;
          best_fits = true;
        }
      }
    // Over a run of cells that may be passed over, writing costs more than passing over them:
    // five or more up to a cell to write, six or more up to column 80 (whose cell is written to
    // wrap). Not where the end's column lies close ahead: the end may be reached from below.
    const int run = ok_run_[p];
    const bool end_near = spec_.end_col > col && spec_.end_col - col < 6;
    const bool skip_wins = !pend && w.ok && run >= (col + run > kCols ? 6 : 5) && !end_near;
    // Passing over cells pays only to reach a cell to write, column 80 (to wrap) or the end:
    // stopping short and writing the rest of the way is never shorter.
    int skips[3], nskips = 0;
    if (!pend) {
      const int max_skip = std::min(run, kCols - col);
      const int targets[3] = {run, kCols - col, row == spec_.end_row ? spec_.end_col - col : 0};
      for (int i = 0; i < 3; ++i) {
        const int k = targets[i];
        if (k < 1 || k > max_skip || (i > 0 && k == targets[0]) || (i == 2 && k == targets[1])) continue;
        skips[nskips++] = k;
      }
    }
    const bool line_end = !pend && run >= kCols - col + 1 && row < spec_.last_row;
    const bool write_on = !(col == kCols && row == spec_.last_row);
    for (const int a : here) {
      const int32_t c = CostAt(p, a, pend);
      // A colour that could be taken up further on for no more than it costs to carry it there
      // is not carried: not over cells passed by, nor through a cell the cheapest state writes.
      // A state carried over a run where skipping wins goes on by the skip (or a line end).
      const bool carried = a == unknown_ || c < best + colour_[a].full;
      if (write_on && !(skip_wins && carried) && (carried || !best_fits) && fits(a))
        Relax(p + 1, a, col == kCols ? 1 : 0, c + 1, Op{Op::kWrite, 0, static_cast<uint8_t>(pend)});
      if (pend) continue;
      if (carried)
        for (int i = 0; i < nskips; ++i) Relax(p + skips[i], a, 0, c + SkipBytes(skips[i]), Op{Op::kSkip, skips[i]});
      // A colour not carried ends the row only where that beats the cheapest line end here with
      // the change made on the next row.
      const int le = colour_[a].line_end;
      if (line_end && (carried || c + le < best_le + colour_[a].full)) Relax(row * kCols, a, 0, c + le, Op{Op::kLineEnd, col});
      if (p >= all_ok_from_) WeighFinish(p, State(p, a, pend), c, le);
    }
  }

  // Ending here: everything from p on already shows what it must.
  void WeighFinish(int p, int s, int64_t c, int le) {
    const int col = p % kCols + 1, row = p / kCols + 1;
    int64_t extra = kInf;
    Finish how_end;
    if (p == end_p_) {
      extra = 0;
    } else if (spec_.end == CursorEnd::kAt && spec_.goto_allowed) {
      extra = GotoBytes(spec_.end_col, spec_.end_row);
      how_end.go = true;
    }
    if (p > end_p_ && spec_.end == CursorEnd::kAt && col <= spec_.end_col) {
      // Straight up to the end row, then right.
      const int ups = row - spec_.end_row;
      const int64_t e = 3LL * ups + (spec_.end_col > col ? SkipBytes(spec_.end_col - col) : 0);
      if (e < extra) {
        extra = e;
        how_end = Finish{ups, false, spec_.end_col > col ? spec_.end_col - col : 0, false};
      }
    }
    if (p > end_p_ && spec_.end_row > 1) {
      // Up to the row above the end, a line end, then right to the end column.
      const int ups = row - spec_.end_row + 1;
      const int64_t e = 3LL * ups + le + (spec_.end_col > 1 ? SkipBytes(spec_.end_col - 1) : 0);
      if (e < extra) {
        extra = e;
        how_end = Finish{ups, true, spec_.end_col - 1, false};
      }
    }
    if (extra < kInf && c + extra < best_) {
      best_ = c + extra;
      best_state_ = s;
      best_end_ = how_end;
    }
  }

  // --- From the cheapest end back to the start.
  // The path is the moves alone, two bytes each (a screen's path has one for every cell it
  // writes): a colour change keeps the colour it goes to, and the positions follow from the start.
  // Walked twice: to count the moves, then to put them in place (no room grown by doubling).
  std::vector<PackedOp> WalkBack() {
    size_t n = 0;
    WalkBack([&](PackedOp) { ++n; });
    std::vector<PackedOp> path(n);
    WalkBack([&](PackedOp op) { path[--n] = op; });
    return path;
  }
  template <typename Take>
  void WalkBack(Take take) {
    // The walk only goes back: the record is read from its end, a position at a time (only
    // positions a move reached have any).
    int at = PrevReached(kCells - 1);
    size_t upto = reached_n_;  // the record of the positions up to `at` ends here
    for (int s = best_state_;;) {
      const int pend = s % 2, a = s / 2 % nslots_, p = s / 2 / nslots_;
      for (; at > p; at = PrevReached(at - 1)) upto -= reached_count_[static_cast<size_t>(at)];
      const uint32_t key = static_cast<uint32_t>(a << 1 | pend);
      Op op{};
      for (size_t i = upto, first = upto - reached_count_[static_cast<size_t>(p)]; i > first; --i) {
        const uint32_t r = Reached(i - 1);
        if (r >> 16 == key) {
          op = Unpack(static_cast<PackedOp>(r & 0xFFFF));
          break;
        }
      }
      if (op.kind == Op::kNone) break;
      take(Pack(op.kind == Op::kSgr ? Op{Op::kSgr, a} : op));
      switch (op.kind) {
        case Op::kSgr:
          s = State(p, op.arg, pend);
          break;
        case Op::kWrite:
          s = State(p - 1, a, op.prev_pend);
          break;
        case Op::kSkip:
          s = State(p - op.arg, a, 0);
          break;
        case Op::kLineEnd:
          s = State(p - kCols + op.arg - 1, a, 0);
          break;
        case Op::kNone:
          break;
      }
    }
  }

  // The search's buffers, freed before the walk back.
  void FreeSearch() {
    ring_.reset();
    how_.reset();
    live_.reset();
    std::vector<int>().swap(live_count_);
    std::vector<std::vector<int>>().swap(writers_);
  }

  // --- The path as writes: tokens go straight into pieces (as AppendPieces cuts them).
  EncodedScreen Emit(const std::vector<PackedOp>& path) {
    EncodedScreen out;
    std::string piece;
    // The bytes and the colour after them are counted as the writes are made: the colour follows
    // the path's changes, and a line end costs the door's two changes around it.
    int64_t bytes = 0;
    auto token = [&](const std::string& t) {
      if (!piece.empty() && piece.size() + t.size() > spec_.piece_limit) {
        bytes += static_cast<int64_t>(piece.size());
        out.writes.push_back({ScreenWrite::kPrint, piece});
        piece.clear();
      }
      piece += t;
    };
    int p = start_p_, a = start_a_;
    auto line_end = [&] {
      bytes += static_cast<int64_t>(piece.size()) + LineEndBytes(a == unknown_ ? 7 : attrs_[a]);
      out.writes.push_back({ScreenWrite::kLine, piece});
      piece.clear();
    };
    for (const PackedOp packed : path) {
      const Op op = Unpack(packed);
      switch (op.kind) {
        case Op::kSgr:
          token(SgrChange(a == unknown_ ? -1 : attrs_[a], attrs_[op.arg]));
          a = op.arg;
          break;
        case Op::kWrite:
          token(std::string(1, static_cast<char>(WantAt(p++).cell.ch)));
          break;
        case Op::kSkip:
          token(Skip(op.arg));
          p += op.arg;
          break;
        case Op::kLineEnd:
          line_end();
          p = (p / kCols + 1) * kCols;
          break;
        case Op::kNone:
          break;
      }
    }
    for (int i = 0; i < best_end_.ups; ++i) token("\x1b[A");
    if (best_end_.line) line_end();
    if (best_end_.skip > 0) token(Skip(best_end_.skip));
    out.end_attr = a == unknown_ ? 7 : attrs_[a];
    if (spec_.end == CursorEnd::kText) {
      token("\x1b[0m\x1b[255D");
      out.end_attr = 7;
    }
    bytes += static_cast<int64_t>(piece.size());
    if (!piece.empty()) out.writes.push_back({ScreenWrite::kPrint, piece});
    if (best_end_.go) {
      bytes += GotoBytes(spec_.end_col, spec_.end_row);
      out.writes.push_back({ScreenWrite::kGoto, "", spec_.end_col, spec_.end_row});
    }
    out.bytes = bytes;
    return out;
  }

  const EncodeSpec& spec_;
  const Canvas& art_;
  std::unique_ptr<uint8_t[]> want_buf_;
  uint8_t* want_ = nullptr;  // per cell: kPainted, kWritable, kOk
  std::unique_ptr<uint8_t[]> ok_run_buf_;
  uint8_t* ok_run_ = nullptr;
  int all_ok_from_ = kCells;
  static constexpr uint8_t kNoFg = 0xFF;
  std::unique_ptr<uint8_t[]> next_fg_buf_;
  uint8_t* next_fg_ = nullptr;  // foreground and blink of the next cell that shows one, or kNoFg
  std::vector<uint8_t> attrs_;
  int na_ = 0, unknown_ = 0, nslots_ = 0;
  size_t slots_ = 0;
  std::unique_ptr<int16_t[]> kind_of_buf_;
  int16_t* kind_of_ = nullptr;               // per position: its kind of cell, -1 not writable
  std::vector<std::vector<int>> writers_;    // per kind: the colours that write it
  std::vector<std::pair<uint8_t, uint8_t>> kinds_;  // (care, attr & care)
  std::array<int, 256> attr_index_{};        // each colour's index, -1 where none
  // Per colour (the unknown one last): what it is and what reaching it or leaving a row costs.
  struct Colour {
    uint8_t attr = 0;
    uint8_t full = 0;       // a full change into it, from any colour
    uint8_t bg = 0;         // a background-only change into it
    bool bg_reachable = false;  // by changing only the background (from its foreground)
    uint8_t line_end = 0;   // the door's line end with it in force
    uint16_t fg_group = 0;  // its foreground's index
  };
  std::vector<Colour> colours_;
  Colour* colour_ = nullptr;  // their data, read in every step
  int start_p_ = 0, end_p_ = 0, start_a_ = 0;
  std::unique_ptr<int32_t[]> ring_;
  std::unique_ptr<uint16_t[]> live_;   // per ring position and pending wrap: room for every colour
  std::vector<int> live_count_;  // how many of them have a cost
  std::unique_ptr<PackedOp[]> how_;  // per ring position, as the costs
  int32_t* cost_at_ = nullptr;  // the data of the four above
  PackedOp* how_at_ = nullptr;
  uint16_t* live_at_ = nullptr;
  int* live_count_at_ = nullptr;
  // How each state was reached, position after position, in blocks: its room never doubles.
  static constexpr size_t kBlock = 1024;
  std::vector<std::unique_ptr<uint32_t[]>> reached_;
  size_t reached_n_ = 0;
  uint32_t* reached_block_ = nullptr;  // the last block
  std::unique_ptr<uint16_t[]> reached_count_buf_;
  uint16_t* reached_count_ = nullptr;    // per position: how many of them are its
  std::vector<int> blank_writers_;
  size_t words_ = 0;             // of a bitmap with a bit per colour
  std::vector<uint64_t> taken_;  // such a bitmap: the colours taken for a blank cell or a line end
  std::vector<uint64_t> shorter_end_;  // per length of a line end: the colours whose line end is shorter
  std::vector<uint64_t> bg_members_;   // per foreground: its colours a background-only change reaches
  struct FgBest {
    uint32_t stamp = 0;
    int16_t first = -1, second = -1;
  };
  int nfg_ = 0;                      // foregrounds (with blink) among the colours
  std::vector<FgBest> fg_best_;      // per pending wrap and foreground, at the position stepped from
  uint32_t stamp_ = 0;               // which position fg_best_ holds
  struct ArrivedBest {
    int first, second;
    int32_t first_c;
  };
  std::array<ArrivedBest, 2> arrived_best_{};  // per pending wrap, at the position stepped from
  int32_t row_end_best_ = kInf;  // the cheapest state so far where the row may end
  // Per position (from the start up to a row past the screen): whether a move reached it.
  std::array<uint64_t, (kCells + kCols + 63) / 64> arrived_{};
  int64_t best_ = kInf;
  int best_state_ = -1;
  Finish best_end_;
};

}  // namespace

EncodedScreen EncodeScreen(const EncodeSpec& spec) { return ScreenEncoder(spec).Run(); }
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
  spec.end = CursorEnd::kAt;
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

const EncodedScreen& ScreenEncoding(ScreenId id) {
  static std::array<std::unique_ptr<EncodedScreen>, kScreenCount> encoded;
  auto& e = encoded[static_cast<size_t>(id)];
  if (!e) e = std::make_unique<EncodedScreen>(EncodeScreen(ScreenSpec(id)));
  return *e;
}
