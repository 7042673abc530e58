#include "tests/support/ansi_sys_screen.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::vector<int> Numbers(const std::string& params) {
  std::vector<int> out(1, 0);
  bool any = false;
  for (const char c : params) {
    if (c == ';') {
      out.push_back(0);
    } else {
      out.back() = std::min(out.back() * 10 + (c - '0'), 9999);
      any = true;
    }
  }
  if (!any && out.size() == 1) out.clear();
  return out;
}

}  // namespace

void AnsiSysScreen::Feed(std::string_view bytes) {
  for (const char ch : bytes) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (state_ == 1) {
      if (c == '[') {
        state_ = 2;
        params_.clear();
        continue;
      }
      state_ = 0;
      Put(27);
      if (c == 27) {
        state_ = 1;
        continue;
      }
      Put(c);
      continue;
    }
    if (state_ == 2) {
      if ((c >= '0' && c <= '9') || c == ';') {
        params_ += static_cast<char>(c);
        continue;
      }
      state_ = 0;
      Csi(static_cast<char>(c));
      continue;
    }
    switch (c) {
      case 27: state_ = 1; break;
      case 7: ++bells_; break;
      case 8: col_ = std::max(1, col_ - 1); break;
      case 13: col_ = 1; break;
      case 10: LineFeed(); break;
      default: Put(c); break;
    }
  }
}

void AnsiSysScreen::LineFeed() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kCols, cells_.end(), AnsiSysCell{' ', attr_});
}

void AnsiSysScreen::Put(uint8_t c) {
  cells_[(row_ - 1) * kCols + (col_ - 1)] = AnsiSysCell{c, attr_};
  if (++col_ > kCols) {
    col_ = 1;
    LineFeed();
  }
}

void AnsiSysScreen::Csi(char final) {
  const std::vector<int> n = Numbers(params_);
  const auto arg = [&](size_t i, int dflt) { return i < n.size() && n[i] > 0 ? n[i] : dflt; };
  switch (final) {
    case 'H':
    case 'f':
      row_ = std::clamp(arg(0, 1), 1, kRows);
      col_ = std::clamp(arg(1, 1), 1, kCols);
      break;
    case 'A': row_ = std::max(1, row_ - arg(0, 1)); break;
    case 'B': row_ = std::min(kRows, row_ + arg(0, 1)); break;
    case 'C': col_ = std::min(kCols, col_ + arg(0, 1)); break;
    case 'D': col_ = std::max(1, col_ - arg(0, 1)); break;
    case 's':
      saved_col_ = col_;
      saved_row_ = row_;
      break;
    case 'u':
      col_ = saved_col_;
      row_ = saved_row_;
      break;
    case 'J':
      if (arg(0, 0) == 2) {
        cells_.fill(AnsiSysCell{' ', attr_});
        col_ = row_ = 1;
      }
      break;
    case 'K':
      for (int c = col_; c <= kCols; ++c) cells_[(row_ - 1) * kCols + (c - 1)] = AnsiSysCell{' ', attr_};
      break;
    case 'n':
      if (arg(0, 0) == 6) replies_ += "\x1b[" + std::to_string(row_) + ";" + std::to_string(col_) + "R";
      break;
    case 'm':
      if (n.empty()) attr_ = 7;
      for (const int p : n) {
        if (p == 0) attr_ = 7;
        if (p == 1) attr_ |= 0x08;
        if (p == 5) attr_ |= 0x80;
        if (p >= 30 && p <= 37) attr_ = static_cast<uint8_t>((attr_ & ~0x07) | kPcOfAnsi[p - 30]);
        if (p >= 40 && p <= 47) attr_ = static_cast<uint8_t>((attr_ & ~0x70) | kPcOfAnsi[p - 40] << 4);
      }
      break;
    default:
      break;
  }
}
