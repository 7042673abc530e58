#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Glyphs of bytes 0-31, then 0x7F, then 0x80-0xFF; 0x20-0x7E are ASCII.
constexpr char32_t kLow[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // ☺☻♥♦♣♠•
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // ◘○◙♂♀♪♫☼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // ►◄↕‼¶§▬↨
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // ↑↓→←∟↔▲▼
};
constexpr char32_t kDel = 0x2302;  // ⌂
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // Çüéâäàåç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // êëèïîìÄÅ
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // ÉæÆôöòûù
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // ÿÖÜ¢£¥₧ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // áíóúñÑªº
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // ¿⌐¬½¼¡«»
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // ░▒▓│┤╡╢╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // ╕╣║╗╝╜╛┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // └┴┬├─┼╞╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // ╚╔╩╦╠═╬╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // ╨╤╥╙╘╒╓╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // ╪┘┌█▄▌▐▀
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // αßΓπΣσµτ
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // ΦΘΩδ∞φε∩
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // ≡±≥≤⌠⌡÷≈
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // °∙·√ⁿ²■ nbsp
};

// Other code points that look like a byte's glyph, as keyboards and fonts produce them.
constexpr std::pair<char32_t, uint8_t> kAlike[] = {
    {0x03B2, 0xE1},  // β for ß
    {0x03BC, 0xE6},  // μ for µ
    {0x2126, 0xEA},  // Ω ohm sign
    {0x2205, 0xED},  // ∅ for φ
    {0x03D5, 0xED},  // ϕ
    {0x2208, 0xEE},  // ∈ for ε
    {0x2211, 0xE4},  // ∑ for Σ
    {0x00F0, 0xEB},  // ð for δ
    {0x2713, 0xFB},  // ✓ for √
    {0x2027, 0xFA},  // ‧ for ·
};

struct Reverse {
  std::array<std::pair<char32_t, uint8_t>, 256 + std::size(kAlike)> entries{};
  Reverse() {
    size_t n = 0;
    for (int b = 0; b < 256; ++b) entries[n++] = {Cp437ToUnicode(static_cast<uint8_t>(b)), static_cast<uint8_t>(b)};
    for (const auto& alike : kAlike) entries[n++] = alike;
    std::sort(entries.begin(), entries.end());
  }
};

const Reverse& ReverseTable() {
  static const Reverse table;
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kDel;
  return kHigh[byte - 0x80];
}

int Cp437FromUnicode(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  const auto& entries = ReverseTable().entries;
  auto it = std::lower_bound(entries.begin(), entries.end(), std::pair<char32_t, uint8_t>{cp, 0});
  if (it != entries.end() && it->first == cp) return it->second;
  return -1;
}

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Cp437GlyphUtf8(uint8_t byte) {
  std::string out;
  AppendUtf8(byte == 0 ? U' ' : Cp437ToUnicode(byte), &out);
  return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    AppendUtf8(byte == 0 ? U' ' : Cp437ToUnicode(byte), &out);
  }
  return out;
}

Utf8Decoder::Result Utf8Decoder::Feed(uint8_t byte, char32_t* cp, bool* reprocess) {
  *reprocess = false;
  if (need_ == 0) {
    if (byte < 0x80) {
      *cp = byte;
      return Result::kDone;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
      acc_ = byte & 0x1F;
      need_ = 1;
      min_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      acc_ = byte & 0x0F;
      need_ = 2;
      min_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      acc_ = byte & 0x07;
      need_ = 3;
      min_ = 0x10000;
    } else {
      return Result::kInvalid;  // a stray continuation byte or an impossible lead byte
    }
    return Result::kNeedMore;
  }
  if ((byte & 0xC0) != 0x80) {
    need_ = 0;
    *reprocess = true;
    return Result::kInvalid;
  }
  acc_ = (acc_ << 6) | (byte & 0x3F);
  if (--need_ > 0) return Result::kNeedMore;
  if (acc_ < min_ || acc_ > 0x10FFFF || (acc_ >= 0xD800 && acc_ <= 0xDFFF)) return Result::kInvalid;
  *cp = acc_;
  return Result::kDone;
}

std::string Utf8ToCp437(std::string_view utf8, char missing) {
  std::string out;
  Utf8Decoder decoder;
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    bool reprocess = false;
    switch (decoder.Feed(static_cast<uint8_t>(utf8[i]), &cp, &reprocess)) {
      case Utf8Decoder::Result::kDone: {
        const int b = Cp437FromUnicode(cp);
        out.push_back(b < 0 ? missing : static_cast<char>(b));
        break;
      }
      case Utf8Decoder::Result::kInvalid:
        out.push_back(missing);
        break;
      case Utf8Decoder::Result::kNeedMore:
        break;
    }
    if (!reprocess) ++i;
  }
  if (decoder.Pending()) out.push_back(missing);
  return out;
}
