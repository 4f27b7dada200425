// The fields of an Extended: sign, biased exponent and 64-bit significand with its explicit integer
// bit, and the one place that reads them from, and writes them into, the unit's 80-bit layout.
#pragma once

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

// The x87 layout: the significand in the low eight bytes, then one 16-bit word of sign (bit 15) and
// biased exponent, in the byte order of the machine (little-endian on every x87 machine).
inline ExtendedFields FieldsOf(long double v) {
  std::uint64_t significand = 0;
  std::uint16_t top = 0;
  std::memcpy(&significand, &v, sizeof significand);
  std::memcpy(&top, reinterpret_cast<const unsigned char*>(&v) + sizeof significand, sizeof top);
  return {(top & 0x8000) != 0, static_cast<std::uint16_t>(top & 0x7FFF), significand};
}

inline long double ExtendedFrom(ExtendedFields fields) {
  long double v = 0;
  const std::uint64_t significand = fields.significand;
  const std::uint16_t top =
      static_cast<std::uint16_t>((fields.negative ? 0x8000 : 0) | (fields.biasedExponent & 0x7FFF));
  std::memcpy(&v, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<unsigned char*>(&v) + sizeof significand, &top, sizeof top);
  return v;
}

// The sign-and-exponent word as the unit holds it (for hex displays of a value).
inline std::uint16_t SignAndExponent(ExtendedFields fields) {
  return static_cast<std::uint16_t>((fields.negative ? 0x8000 : 0) | fields.biasedExponent);
}

}  // namespace velmoras
