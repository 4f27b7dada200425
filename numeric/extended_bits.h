// The fields of an Extended: sign, biased exponent and 64-bit significand with its explicit integer
// bit, and the sign-and-exponent word that both Extended backends hold them in.
#pragma once

#include <cstdint>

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
inline constexpr int kExtendedInfinityBiased = 0x7FFF;

// The sign-and-exponent word as the x87 unit holds it: the sign in bit 15, the biased exponent below.
constexpr std::uint16_t SignAndExponentWord(bool negative, int biasedExponent) {
  return static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (biasedExponent & 0x7FFF));
}
constexpr std::uint16_t SignAndExponent(ExtendedFields fields) {
  return SignAndExponentWord(fields.negative, fields.biasedExponent);
}
constexpr ExtendedFields FieldsOfWord(std::uint16_t signAndExponent, std::uint64_t significand) {
  return {(signAndExponent & 0x8000) != 0, static_cast<std::uint16_t>(signAndExponent & 0x7FFF), significand};
}

// The smallest magnitude that a store into a Real refuses: halfway between the largest binary32 and
// 2^128.
inline constexpr ExtendedFields kStoreLimit = {false, 0x407E, 0xFFFFFF8000000000};

}  // namespace velmoras
