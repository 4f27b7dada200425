// The fields of an Extended: sign, biased exponent and 64-bit significand with its explicit integer
// bit, and the one place that reads them from, and writes them into, the x87 unit's 80-bit layout.
// (numeric/real.h gives the fields of any Extended, in either build, on top of this.)
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

namespace velmoras {

// value = (-1)^negative * significand * 2^(biasedExponent - 16383 - 63) for a normal Extended
// (biasedExponent 1..32766, top bit of significand set); biasedExponent 0 holds zeros and subnormals,
// 32767 the infinities and NaNs. Equal fields are the same value; +0 and -0 differ in negative.
struct ExtendedFields {
  bool negative = false;
  std::uint16_t biasedExponent = 0;  // 15 bits
  std::uint64_t significand = 0;
  bool operator==(const ExtendedFields&) const = default;
};

inline constexpr int kExtendedBias = 16383;

// The sign-and-exponent word as the unit holds it: the sign in bit 15, the biased exponent below.
constexpr std::uint16_t SignAndExponent(ExtendedFields fields) {
  return static_cast<std::uint16_t>((fields.negative ? 0x8000 : 0) | (fields.biasedExponent & 0x7FFF));
}
constexpr ExtendedFields FieldsOfWord(std::uint16_t signAndExponent, std::uint64_t significand) {
  return {(signAndExponent & 0x8000) != 0, static_cast<std::uint16_t>(signAndExponent & 0x7FFF), significand};
}

#if LDBL_MANT_DIG == 64
// The x87 layout, where long double is that format (x86, little-endian): the significand in the low
// eight bytes, then the sign-and-exponent word. Exactly those ten bytes are read (a wider read of a
// just-stored value would wait for the store).
inline ExtendedFields LayoutFieldsOf(long double v) {
  std::uint64_t significand = 0;
  std::uint16_t top = 0;
  std::memcpy(&significand, &v, sizeof significand);
  std::memcpy(&top, reinterpret_cast<const unsigned char*>(&v) + sizeof significand, sizeof top);
  return FieldsOfWord(top, significand);
}

inline long double LayoutFrom(ExtendedFields fields) {
  long double v = 0;
  const std::uint64_t significand = fields.significand;
  const std::uint16_t top = SignAndExponent(fields);
  std::memcpy(&v, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<unsigned char*>(&v) + sizeof significand, &top, sizeof top);
  return v;
}
#endif

}  // namespace velmoras
