#include "platform/key_decoder.h"

#include <vector>

namespace {

constexpr size_t kMaxParams = 16;  // longer sequences are nobody's key: swallowed whole

// xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
struct Mods {
  bool shift = false, alt = false, ctrl = false;
};
Mods ModsFrom(int param) {
  Mods m;
  if (param < 2) return m;
  const int bits = param - 1;
  m.shift = bits & 1;
  m.alt = (bits & 2) || (bits & 8);
  m.ctrl = bits & 4;
  return m;
}

// Function keys F1..F12 (index 0..11) with the PC's shifted, Ctrl and Alt scan codes.
uint8_t FunctionKey(int index, Mods m) {
  if (index < 10) {
    const auto i = static_cast<uint8_t>(index);
    if (m.ctrl) return static_cast<uint8_t>(0x5E + i);
    if (m.alt) return static_cast<uint8_t>(0x68 + i);
    if (m.shift) return static_cast<uint8_t>(0x54 + i);
    return static_cast<uint8_t>(0x3B + i);
  }
  const auto i = static_cast<uint8_t>(index - 10);
  if (m.ctrl) return static_cast<uint8_t>(0x89 + i);
  if (m.alt) return static_cast<uint8_t>(0x8B + i);
  if (m.shift) return static_cast<uint8_t>(0x87 + i);
  return static_cast<uint8_t>(0x85 + i);
}

// The grey keys: plain, Ctrl and Alt scan codes (Shift gives the plain code on a PC).
enum Grey { kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel };
constexpr uint8_t kGreyPlain[] = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};
constexpr uint8_t kGreyCtrl[] = {0x77, 0x8D, 0x84, 0x73, 0x74, 0x75, 0x91, 0x76, 0x92, 0x93};
constexpr uint8_t kGreyAlt[] = {0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3};
uint8_t GreyKey(Grey key, Mods m) {
  if (m.ctrl) return kGreyCtrl[key];
  if (m.alt) return kGreyAlt[key];
  return kGreyPlain[key];
}

void Extended(uint8_t scan, std::string* out) {
  out->push_back('\0');
  out->push_back(static_cast<char>(scan));
}

std::vector<int> SplitParams(const std::string& params) {
  std::vector<int> values;
  int value = -1;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 9999) value = 9999;
    } else if (c == ';') {
      values.push_back(value);
      value = -1;
    } else {
      return {};  // private markers and intermediates: no key of ours
    }
  }
  values.push_back(value);
  return values;
}

// Cursor-key finals shared by CSI and SS3.
bool CursorFinal(uint8_t final_byte, Grey* key) {
  switch (final_byte) {
    case 'A': *key = kUp; return true;
    case 'B': *key = kDown; return true;
    case 'C': *key = kRight; return true;
    case 'D': *key = kLeft; return true;
    case 'H': *key = kHome; return true;
    case 'F': *key = kEnd; return true;
    default: return false;
  }
}

}  // namespace

uint8_t AltScanCode(uint8_t c) {
  static constexpr char kRows[][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr uint8_t kRowStart[] = {0x10, 0x1E, 0x2C};
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  for (int r = 0; r < 3; ++r)
    for (int i = 0; kRows[r][i] != '\0'; ++i)
      if (kRows[r][i] == c) return static_cast<uint8_t>(kRowStart[r] + i);
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x78 + (c - '1'));
  switch (c) {
    case '0': return 0x81;
    case '-': return 0x82;
    case '=': return 0x83;
    case '[': return 0x1A;
    case ']': return 0x1B;
    case ';': return 0x27;
    case '\'': return 0x28;
    case '`': return 0x29;
    case '\\': return 0x2B;
    case ',': return 0x33;
    case '.': return 0x34;
    case '/': return 0x35;
    default: return 0;
  }
}

void KeyDecoder::Ground(uint8_t byte, std::string* out) {
  if (utf8_.Pending() || (use_utf8_ && byte >= 0x80)) {
    char32_t cp = 0;
    bool reprocess = false;
    const auto result = utf8_.Feed(byte, &cp, &reprocess);
    if (result == Utf8Decoder::Result::kDone) {
      // Only characters above ASCII: the look-alikes of control bytes are not keys anyone types.
      const int b = cp < 0x80 ? static_cast<int>(cp) : Cp437FromUnicode(cp);
      if (b >= 0x80) out->push_back(static_cast<char>(b));
    }
    if (reprocess) Ground(byte, out);
    return;
  }
  switch (byte) {
    case 27:
      state_ = State::kEsc;
      return;
    case 0:  // Ctrl+@: the PC gives it as an extended key
      Extended(0x03, out);
      return;
    case 127:  // Backspace as most terminals send it
      out->push_back(8);
      return;
    default:
      break;
  }
  if (byte < 0x80) {
    out->push_back(static_cast<char>(byte));
    return;
  }
  const int b = Cp437FromUnicode(byte);  // Latin-1
  if (b >= 0x80) out->push_back(static_cast<char>(b));
}

void KeyDecoder::FinishCsi(uint8_t final_byte, std::string* out) {
  if (overlong_) return;
  const std::vector<int> p = SplitParams(params_);
  if (p.empty()) return;
  const int first = p[0];
  const Mods mods = ModsFrom(p.size() > 1 ? p[1] : 1);
  Grey grey{};
  if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    Mods m = mods;
    if (final_byte == '^') m.ctrl = true;  // rxvt
    if (final_byte == '$') m.shift = true;
    if (final_byte == '@') m.ctrl = m.shift = true;
    switch (first) {
      case 1: case 7: Extended(GreyKey(kHome, m), out); return;
      case 2: Extended(GreyKey(kIns, m), out); return;
      case 3: Extended(GreyKey(kDel, m), out); return;
      case 4: case 8: Extended(GreyKey(kEnd, m), out); return;
      case 5: Extended(GreyKey(kPgUp, m), out); return;
      case 6: Extended(GreyKey(kPgDn, m), out); return;
      case 11: case 12: case 13: case 14: case 15: Extended(FunctionKey(first - 11, m), out); return;
      case 17: case 18: case 19: case 20: case 21: Extended(FunctionKey(first - 12, m), out); return;
      case 23: case 24: Extended(FunctionKey(first - 13, m), out); return;
      default: return;  // bracketed paste marks, unknown keys
    }
  }
  if (CursorFinal(final_byte, &grey)) {
    Extended(GreyKey(grey, mods), out);
    return;
  }
  switch (final_byte) {
    case 'P': case 'Q': case 'R': case 'S':  // xterm's modified F1-F4: ESC [ 1 ; m P
      Extended(FunctionKey(final_byte - 'P', mods), out);
      return;
    case 'Z':  // Shift+Tab
      Extended(0x0F, out);
      return;
    case 'a': case 'b': case 'c': case 'd': {  // rxvt shifted arrows
      constexpr Grey kArrows[] = {kUp, kDown, kRight, kLeft};
      Extended(GreyKey(kArrows[final_byte - 'a'], Mods{}), out);
      return;
    }
    default:
      return;  // reports and keys of no PC form are swallowed
  }
}

void KeyDecoder::FinishSs3(uint8_t final_byte, std::string* out) {
  if (overlong_) return;
  const std::vector<int> p = SplitParams(params_);
  if (p.empty()) return;
  // Old xterms put the modifier right after O (ESC O 5 P); newer ones send none here.
  const Mods mods = ModsFrom(p.size() > 1 ? p[1] : p[0]);
  Grey grey{};
  if (CursorFinal(final_byte, &grey)) {
    Extended(GreyKey(grey, mods), out);
    return;
  }
  if (final_byte >= 'P' && final_byte <= 'S') {
    Extended(FunctionKey(final_byte - 'P', mods), out);
    return;
  }
  if (final_byte >= 'a' && final_byte <= 'd') {  // rxvt Ctrl+arrows
    constexpr Grey kArrows[] = {kUp, kDown, kRight, kLeft};
    Mods ctrl;
    ctrl.ctrl = true;
    Extended(GreyKey(kArrows[final_byte - 'a'], ctrl), out);
    return;
  }
  // The keypad in application mode gives its characters.
  if (final_byte >= 'p' && final_byte <= 'y') {
    out->push_back(static_cast<char>('0' + (final_byte - 'p')));
    return;
  }
  switch (final_byte) {
    case 'M': out->push_back('\r'); return;
    case 'j': out->push_back('*'); return;
    case 'k': out->push_back('+'); return;
    case 'l': out->push_back(','); return;
    case 'm': out->push_back('-'); return;
    case 'n': out->push_back('.'); return;
    case 'o': out->push_back('/'); return;
    case 'X': out->push_back('='); return;
    default: return;
  }
}

void KeyDecoder::Feed(uint8_t byte, int64_t now_ms, std::string* out) {
  if (Pending() && now_ms - last_ms_ >= kEscTimeoutMs) FlushNow(out);
  last_ms_ = now_ms;
  switch (state_) {
    case State::kGround:
      Ground(byte, out);
      return;
    case State::kEsc:
      if (byte == '[') {
        state_ = State::kCsi;
        params_.clear();
        overlong_ = false;
        return;
      }
      if (byte == 'O') {
        state_ = State::kSs3;
        params_.clear();
        overlong_ = false;
        return;
      }
      if (byte == 27) {  // ESC ESC: the first was a key of its own
        out->push_back(27);
        return;
      }
      state_ = State::kGround;
      if (const uint8_t alt = AltScanCode(byte); alt != 0) {
        Extended(alt, out);
      } else if (byte == 8 || byte == 127) {
        Extended(0x0E, out);  // Alt+Backspace
      } else if (byte == 13) {
        Extended(0x1C, out);  // Alt+Enter
      } else {
        out->push_back(27);
        Ground(byte, out);
      }
      return;
    case State::kCsi:
      if (params_.empty() && byte == '[') {
        state_ = State::kCsiBracket;
        return;
      }
      [[fallthrough]];
    case State::kSs3:
      if (byte >= 0x20 && byte <= 0x3F) {
        if (params_.size() < kMaxParams) params_.push_back(static_cast<char>(byte));
        else overlong_ = true;
        return;
      }
      {
        const State was = state_;
        state_ = State::kGround;
        if (byte >= 0x40 && byte <= 0x7E) {
          if (was == State::kCsi) FinishCsi(byte, out);
          else FinishSs3(byte, out);
        } else {
          Ground(byte, out);  // a control or high byte cuts the sequence short: it is dropped
        }
      }
      return;
    case State::kCsiBracket:  // Linux console F1-F5: ESC [ [ A..E
      state_ = State::kGround;
      if (byte >= 'A' && byte <= 'E') Extended(FunctionKey(byte - 'A', Mods{}), out);
      else if (byte < 0x20 || byte >= 0x7F) Ground(byte, out);
      return;
  }
}

void KeyDecoder::FlushNow(std::string* out) {
  switch (state_) {
    case State::kEsc:
      out->push_back(27);
      break;
    case State::kCsi:
      if (params_.empty()) Extended(AltScanCode('['), out);  // ESC [ on its own was Alt+[
      break;
    case State::kSs3:
      if (params_.empty()) Extended(AltScanCode('o'), out);  // likewise Alt+O
      break;
    case State::kCsiBracket:
    case State::kGround:
      break;
  }
  state_ = State::kGround;
  utf8_.Reset();  // an unfinished character is dropped
}

void KeyDecoder::Flush(int64_t now_ms, std::string* out) {
  if (Pending() && now_ms - last_ms_ >= kEscTimeoutMs) FlushNow(out);
}
