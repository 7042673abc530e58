#include "records/real6.h"

#include <cmath>

namespace {

constexpr int kBias = 129;
constexpr double kTwo39 = 549755813888.0;  // 2^39: the implicit leading bit of the 40-bit mantissa
constexpr double kTwo40 = 1099511627776.0;

// The six bytes for v, or false on overflow. Exact: every step below is a power-of-two scaling or an
// integer that a double holds without loss.
bool Encode(double v, uint8_t* out) {
  if (!std::isfinite(v)) return false;
  const bool negative = std::signbit(v);
  const double a = std::fabs(v);
  for (int i = 0; i < kReal6Size; ++i) out[i] = 0;
  if (a == 0) return true;

  int e = 0;
  const double m = std::frexp(a, &e);  // a = m * 2^e, 0.5 <= m < 1
  double mant = std::ldexp(m, 40);     // 2^39 <= mant < 2^40, at most 13 fraction bits
  double whole = std::floor(mant);
  if (mant - whole >= 0.5) whole += 1;  // half away from zero (on the magnitude)
  int exponent = e + 128;               // a = (2m) * 2^(e-1), biased by 129
  if (whole >= kTwo40) {
    whole = kTwo39;
    ++exponent;
  }
  if (exponent <= 0) return true;  // too small: stored as 0
  if (exponent > 255) return false;

  auto fraction = static_cast<uint64_t>(whole - kTwo39);  // 39 bits
  out[0] = static_cast<uint8_t>(exponent);
  for (int i = 1; i <= 5; ++i) {
    out[i] = static_cast<uint8_t>(fraction & 0xFF);
    fraction >>= 8;
  }
  if (negative) out[5] |= 0x80;
  return true;
}

}  // namespace

double Real6::ToDouble() const { return DecodeReal6(bytes.data()); }

bool EncodeReal6(double v, uint8_t* out) {
  uint8_t tmp[kReal6Size];
  if (!Encode(v, tmp)) return false;
  for (int i = 0; i < kReal6Size; ++i) out[i] = tmp[i];
  return true;
}

bool EncodeReal6(double v, Real6* out) { return EncodeReal6(v, out->bytes.data()); }

double DecodeReal6(const uint8_t* in) {
  const int exponent = in[0];
  if (exponent == 0) return 0;
  uint64_t fraction = static_cast<uint64_t>(in[5] & 0x7F);
  for (int i = 4; i >= 1; --i) fraction = (fraction << 8) | in[i];
  const double magnitude = std::ldexp(kTwo39 + static_cast<double>(fraction), exponent - kBias - 39);
  return (in[5] & 0x80) ? -magnitude : magnitude;
}

bool RoundToReal6(double v, double* rounded) {
  uint8_t tmp[kReal6Size];
  if (!Encode(v, tmp)) return false;
  *rounded = DecodeReal6(tmp);
  if (std::signbit(v) && *rounded == 0) *rounded = -0.0;
  return true;
}
