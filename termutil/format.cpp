#include "termutil/format.h"

#include <cmath>
#include <vector>

#include "platform/numbers.h"
#include "platform/platform.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Digits of a whole number m * 2^e (m < 2^53) in `base`, most significant first. Limbs hold
// several digits each and the doubling goes 30 bits at a time, so even 1.7e38 is cheap.
std::string BigDigits(uint64_t m, int e, int base) {
  int per_limb = 0;
  uint64_t limb_base = 1;
  while (limb_base * static_cast<uint64_t>(base) <= 1000000000ULL) {
    limb_base *= static_cast<uint64_t>(base);
    ++per_limb;
  }
  std::vector<uint64_t> limbs;  // least significant first
  for (; m > 0; m /= limb_base) limbs.push_back(m % limb_base);
  while (e > 0) {
    const int step = e < 30 ? e : 30;
    e -= step;
    uint64_t carry = 0;
    for (uint64_t& limb : limbs) {
      const uint64_t v = (limb << step) + carry;
      limb = v % limb_base;
      carry = v / limb_base;
    }
    for (; carry > 0; carry /= limb_base) limbs.push_back(carry % limb_base);
  }
  std::string out;
  for (size_t i = limbs.size(); i-- > 0;) {
    std::string chunk;
    uint64_t v = limbs[i];
    for (int d = 0; d < per_limb; ++d, v /= static_cast<uint64_t>(base))
      chunk.insert(chunk.begin(), kDigits[v % static_cast<uint64_t>(base)]);
    out += chunk;
  }
  const size_t first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

}  // namespace

std::string Str255(std::string s) {
  if (s.size() > 255) s.resize(255);
  return s;
}

std::string FormatNumber(double value, int base) {
  if (base < 2 || base > 16) base = 10;
  if (!std::isfinite(value)) return "0";
  double magnitude = std::floor(std::fabs(value));
  if (magnitude == 0) return "0";
  std::string out = value < 0 ? "-" : "";
  std::string digits;
  if (magnitude < 9.2e18) {
    auto n = static_cast<uint64_t>(magnitude);
    while (n > 0) {
      digits.insert(digits.begin(), kDigits[n % static_cast<uint64_t>(base)]);
      n /= static_cast<uint64_t>(base);
    }
  } else {
    // Beyond 64 bits the double is m * 2^e exactly; expand it digit by digit.
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    const auto m = static_cast<uint64_t>(std::ldexp(fraction, 53));
    digits = BigDigits(m, exponent - 53, base);
  }
  return Str255(out + digits);
}

void InsertCommas(std::string& s) {
  for (int n = static_cast<int>(s.size()) - 2; n > 1; n -= 3) s.insert(static_cast<size_t>(n - 1), ",");
  s = Str255(s);
}

std::string MoneyText(double value) {
  std::string s = FormatNumber(value, 10);
  InsertCommas(s);
  return s;
}

std::string PadLeft(std::string s, int width) {
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return Str255(s);
}

int16_t ParseInteger(const std::string& text) {
  NumberSyntax leading = kDoorNumberSyntax;
  leading.prefix = true;
  NumberValue v;
  if (!ParseNumber(text, leading, &v)) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v.AsInt32()) & 0xFFFF));
}

std::string NameKey(const std::string& s) {
  std::string out = s;
  bool word_start = true;
  for (char& c : out) {
    if (c == ' ') {
      word_start = true;
    } else if (word_start) {
      word_start = false;
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c + 32);
    }
  }
  return out;
}

std::string TwoDigits(const std::string& s) {
  if (s.size() > 2) return s.substr(s.size() - 2);
  if (s.size() == 1) return "0" + s;
  return s;
}

std::string DateString(int year, int month, int day) {
  return TwoDigits(std::to_string(month)) + "/" + TwoDigits(std::to_string(day)) + "/" +
         TwoDigits(std::to_string(year));
}

std::string TodayString() {
  const WallClock now = Plat().Now();
  return DateString(now.year, now.month, now.day);
}

std::string IntToText(int32_t n) { return std::to_string(n); }

std::string CenterText(const std::string& s) {
  if (s.size() >= 80) return s;
  return Str255(std::string((80 - s.size()) / 2, ' ') + s);
}
