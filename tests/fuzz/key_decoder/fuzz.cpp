// Any bytes from the terminal through the key decoder: no crash, and only PC key forms come out
// (an ordinary byte is never 0; 0 is always followed by a scan code the PC keyboard has).
// The same bytes as two screen pictures through the display's diff and renderer: every changed
// visible cell is sent exactly once, nothing outside the terminal's size.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display_diff.h"
#include "platform/key_decoder.h"
#include "platform/linux_display.h"

namespace {

void CheckPcForm(const std::string& out) {
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\0') continue;
    if (i + 1 >= out.size()) std::abort();  // 0 without its scan code
    const auto scan = static_cast<uint8_t>(out[i + 1]);
    if (scan == 0 || scan > 0xA5) std::abort();
    ++i;
  }
}

void CheckDisplay(const uint8_t* data, size_t size) {
  if (size < 3 || (data[0] & 0x80) == 0) return;  // half the inputs: drawing is slow beside decoding
  const int cols = data[0] % 100, rows = data[1] % 30;
  CellGrid before{}, after{};
  for (size_t i = 0; i < before.size(); ++i) {
    before[i] = Cell{data[i % size], static_cast<uint8_t>(data[(i * 7) % size])};
    after[i] = before[i];
  }
  for (size_t i = 2; i + 1 < size; i += 2) after[(data[i] * 31 + data[i + 1] * 7 + i) % after.size()].ch ^= 0x55;
  std::vector<int> hits(after.size(), 0);
  for (const DiffRun& r : DiffGrids(before, after, cols, rows)) {
    if (r.len < 1 || r.col < 1 || r.row < 1 || r.col + r.len - 1 > cols || r.row > rows) std::abort();
    // A run may carry a few unchanged cells inside, but starts and ends on changed ones.
    const size_t first = (r.row - 1) * Screen::kCols + (r.col - 1), last = first + r.len - 1;
    if (before[first] == after[first] || before[last] == after[last]) std::abort();
    for (int k = 0; k < r.len; ++k) ++hits[(r.row - 1) * Screen::kCols + (r.col - 1 + k)];
  }
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int col = 1; col <= Screen::kCols; ++col) {
      const size_t i = (row - 1) * Screen::kCols + (col - 1);
      const bool visible = col <= cols && row <= rows;
      if (visible && before[i] != after[i] && hits[i] != 1) std::abort();
      if (!visible && hits[i] != 0) std::abort();
      if (hits[i] > 1) std::abort();
    }
  static TerminalRenderer renderers[2] = {TerminalRenderer(TermCaps{}, false), TerminalRenderer(TermCaps{}, true)};
  TerminalRenderer& renderer = renderers[data[2] & 1];
  renderer.Invalidate();
  renderer.Frame(before, data[0] % 90, data[1] % 30, data[2] & 2, data[2] % 20, cols, rows);
  renderer.Frame(after, data[1] % 90, data[0] % 30, true, 0, cols, rows);
  renderer.Leave(cols, rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckDisplay(data, size);
  for (bool utf8 : {true, false}) {
    KeyDecoder decoder(utf8);
    std::string out;
    int64_t now = 0;
    bool plain = true;  // only printable ASCII and ordinary controls
    for (size_t i = 0; i < size; ++i) {
      const uint8_t b = data[i];
      if (b == 0 || b == 27 || b == 127 || b >= 0x80) plain = false;
      // Now and then a pause longer than the ESC timeout, in a pattern the input varies.
      now += ((i * 37 + data[0]) % 7 == 0) ? KeyDecoder::kEscTimeoutMs + 10 : 1;
      decoder.Feed(b, now, &out);
      if (i % 5 == 0) decoder.Flush(now, &out);
    }
    decoder.Flush(now + KeyDecoder::kEscTimeoutMs, &out);
    if (decoder.Pending()) std::abort();
    CheckPcForm(out);
    if (out.size() > 2 * size) std::abort();
    if (plain && out != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
  }
  return 0;
}
