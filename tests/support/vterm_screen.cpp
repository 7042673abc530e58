#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include "platform/cp437.h"

namespace {

int PcColorOfAnsi(int ansi) {
  static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPc[ansi & 7];
}

// An indexed colour back to a PC colour number; -1 for the default or anything else.
int PcColor(const VTermColor& c, bool background) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&c)) return -1;
  const int idx = c.indexed.idx;
  if (idx < 8) return PcColorOfAnsi(idx);
  if (idx < 16) return PcColorOfAnsi(idx - 8) | 8;
  return -1;
}

}  // namespace

struct VtermScreen::Impl {
  VtermScreen* owner = nullptr;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  VTermScreenCallbacks callbacks{};

  static int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Impl*>(user)->owner;
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = val->boolean;
    if (prop == VTERM_PROP_ALTSCREEN && val->boolean) self->alt_screen_used_ = true;
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<Impl*>(user)->owner->bells_;
    return 1;
  }
  static void Output(const char* s, size_t len, void* user) {
    static_cast<Impl*>(user)->owner->replies_.append(s, len);
  }
};

VtermScreen::VtermScreen(int cols, int rows) : impl_(std::make_unique<Impl>()), cols_(cols), rows_(rows) {
  impl_->owner = this;
  impl_->vt = vterm_new(rows, cols);
  vterm_set_utf8(impl_->vt, 1);
  impl_->state = vterm_obtain_state(impl_->vt);
  impl_->screen = vterm_obtain_screen(impl_->vt);
  impl_->callbacks.settermprop = &Impl::SetTermProp;
  impl_->callbacks.bell = &Impl::Bell;
  vterm_screen_set_callbacks(impl_->screen, &impl_->callbacks, impl_.get());
  vterm_output_set_callback(impl_->vt, &Impl::Output, impl_.get());
  vterm_screen_enable_altscreen(impl_->screen, 1);  // so a program that switches is seen doing it
  vterm_screen_reset(impl_->screen, 1);
  // Bold stays an attribute; the colour index is what SGR 30-37 chose.
  vterm_state_set_bold_highbright(impl_->state, 0);
}

VtermScreen::~VtermScreen() { vterm_free(impl_->vt); }

void VtermScreen::Feed(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    switch (b) {
      case 0:
        break;
      case 7: case 8: case 9: case 10: case 13: case 27:
        utf8.push_back(c);
        break;
      default:
        if (b >= 0x20 && b < 0x7F) utf8.push_back(c);
        else AppendUtf8(Cp437ToUnicode(b), &utf8);
        break;
    }
  }
  FeedUtf8(utf8);
}

void VtermScreen::FeedUtf8(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(impl_->vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(impl_->screen);
}

void VtermScreen::Reset() {
  vterm_screen_reset(impl_->screen, 1);
  cursor_visible_ = true;
  alt_screen_used_ = false;
  bells_ = 0;
  replies_.clear();
}

VtCell VtermScreen::At(int col, int row) const {
  VtCell out;
  if (col < 1 || row < 1 || col > cols_ || row > rows_) return out;
  VTermScreenCell cell{};
  vterm_screen_get_cell(impl_->screen, VTermPos{row - 1, col - 1}, &cell);
  const uint32_t cp = cell.chars[0];
  if (cp == 0) {
    out.ch = ' ';
  } else {
    const int b = Cp437FromUnicode(cp);
    out.ch = b < 0 ? '?' : static_cast<uint8_t>(b);
  }
  int fg = PcColor(cell.fg, false);
  int bg = PcColor(cell.bg, true);
  if (fg < 0) fg = 7;
  if (bg < 0) bg = 0;
  if (cell.attrs.reverse) std::swap(fg, bg);
  out.bold = cell.attrs.bold;
  out.blink = cell.attrs.blink;
  out.fg = out.bold ? (fg | 8) : fg;
  out.bg = bg;
  return out;
}

int VtermScreen::CursorCol() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.col + 1;
}

int VtermScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.row + 1;
}

std::string VtermScreen::RowText(int row) const {
  std::string text;
  for (int col = 1; col <= cols_; ++col) text.push_back(static_cast<char>(At(col, row).ch));
  return text;
}

bool VtermScreen::Contains(std::string_view cp437_text) const {
  for (int row = 1; row <= rows_; ++row)
    if (RowText(row).find(cp437_text) != std::string::npos) return true;
  return false;
}

std::string VtermScreen::Render() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    std::string line = RowText(row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += Cp437ToUtf8(line);
    out += '\n';
  }
  return out;
}

std::string VtermScreen::TakeReplies() {
  std::string r;
  r.swap(replies_);
  return r;
}
