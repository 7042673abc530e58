// The 6-byte floating-point form in which every money amount is stored in the data files.
// Byte 0: exponent biased by 129 (0 means the value 0). Bytes 1-5: mantissa, least significant byte
// first; bit 7 of byte 5 is the sign, the other 39 bits the fraction under an implicit leading 1.
#pragma once

#include <array>
#include <cstdint>

constexpr int kReal6Size = 6;

// Kept as raw bytes so that a field the game does not use (the spare fields) goes back to the file
// exactly as it came, whatever it holds.
struct Real6 {
  std::array<uint8_t, kReal6Size> bytes{};

  double ToDouble() const;
  bool operator==(const Real6&) const = default;
};

// Rounds |v| to 40 significant bits, half away from zero. A result too small for the exponent is 0.
// Returns false (and leaves *out alone) when v is too large for the form, or not a number.
bool EncodeReal6(double v, Real6* out);
// Same as EncodeReal6 straight into six bytes of a record image.
bool EncodeReal6(double v, uint8_t* out);

double DecodeReal6(const uint8_t* in);
inline double DecodeReal6(const Real6& r) { return DecodeReal6(r.bytes.data()); }

// The value v becomes when stored and read back; false on overflow.
bool RoundToReal6(double v, double* rounded);
