// Run: build/power_digest (or `qemu-<cpu> -L /usr/<triplet> power_digest`, `wine power_digest.exe`,
// `node power_digest.js`); two builds agree when their lines are equal. --each prints every call.
//
// The Power digest: each of Power's ways on one fixed list of operands, and for each way one line,
// its name, the number of calls and an FNV-1a 64 digest of every result's bits (or fault's number),
// in hex. Every way of a sound build gives the same bits for every operand, so the lines of the same
// count carry the same digest, and every build on every target prints the same lines: a line that
// differs names the way that went wrong.
//
// The operands are the program's own calls (a binary32 base, exponent 2 or 3: the fast way and the
// memo) at the edges of the binary32 range, near 1 and at random, then general Extended bases and
// exponents (the careful way): negative bases, fractional and huge exponents, the zero table, results
// that overflow or fall to subnormals. A tiny generator of its own with a fixed seed draws the random
// ones, so the list is the same everywhere. The program needs no test library: it runs where the
// test libraries do not exist (a target without them, a browser, another operating system).
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "errors/run_time_error.h"
#include "numeric/power.h"
#include "numeric/power_internal.h"
#include "numeric/real.h"
#include "numeric/settings.h"

namespace velmoras {
namespace {

// ---- The operands -----------------------------------------------------------------------------

// splitmix64: a fixed sequence from a fixed seed, the same on every target.
struct Generator {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }
};

// One call of Power. A program call (a binary32 base with exponent 2 or 3) keeps the base's bits,
// for the ways that take a Real.
struct Call {
  Extended base;
  Extended exponent;
  bool programCall = false;
  std::uint32_t baseBits = 0;
};

Extended OfFields(bool negative, int biasedExponent, std::uint64_t significand) {
  return FromFields({negative, static_cast<std::uint16_t>(biasedExponent), significand});
}

Call ProgramCall(std::uint32_t bits, int exponent) {
  return {Real::FromBits(bits), Extended{exponent}, true, bits};
}

// A finite binary32's bits from 64 random ones: every exponent alike, a few of its significand bits
// or all of them (the edges of a significand are where roundings tie).
std::uint32_t RandomBinary32(Generator& random) {
  const std::uint64_t r = random.Next();
  const std::uint32_t sign = static_cast<std::uint32_t>(r >> 63) << 31;
  const std::uint32_t exponent = static_cast<std::uint32_t>((r >> 40) % 255) << 23;  // 0..254
  std::uint32_t significand = static_cast<std::uint32_t>(r) & 0x7FFFFF;
  switch ((r >> 32) & 3) {
    case 0: significand &= 0x7F0000; break;               // a short significand
    case 1: significand |= 0x7FFF00; break;               // a run of ones
    default: break;
  }
  return sign | exponent | significand;
}

// A finite Extended: exponents mostly near 1, some anywhere in the range, subnormals now and then.
Extended RandomExtended(Generator& random) {
  const std::uint64_t r = random.Next();
  const bool negative = (r & 1) != 0;
  int biased;
  switch ((r >> 1) & 7) {
    case 0: biased = static_cast<int>(random.Below(32767)); break;  // anywhere, subnormals included
    case 1: biased = kExtendedBias + static_cast<int>(random.Below(2048)) - 1024; break;
    default: biased = kExtendedBias + static_cast<int>(random.Below(128)) - 64; break;
  }
  std::uint64_t significand = random.Next();
  if (biased != 0)
    significand |= std::uint64_t{1} << 63;
  else
    significand &= ~(std::uint64_t{1} << 63);
  if ((r >> 4 & 3) == 0)
    significand &= 0xFFFFFFFFFF000000;  // few bits: a binary32 or binary64 value now and then
  return OfFields(negative, biased, significand);
}

// A whole exponent (what a negative base needs): small ones of either parity, now and then up to 2^62.
Extended RandomWhole(Generator& random) {
  if (random.Below(8) == 0)
    return FromDouble(static_cast<double>(static_cast<std::int64_t>(random.Next() >> 2) >> random.Below(62)));
  return Extended{static_cast<int>(random.Below(41)) - 20};
}

// An exponent: whole numbers, small fractions, and magnitudes that overflow.
Extended RandomExponent(Generator& random) {
  const std::uint64_t r = random.Next();
  const double unit = static_cast<double>(static_cast<std::int64_t>(random.Next() >> 11) - (std::int64_t{1} << 52)) /
                      0x1p52;  // in (-1, 1)
  switch (r & 7) {
    case 0: return RandomWhole(random);
    case 1: return FromDouble(unit * 0x1p20);
    case 2: return FromDouble(unit * 0x1p-30);
    case 3: return RandomExtended(random);
    default: return FromDouble(unit * 8);
  }
}

std::vector<Call> Operands() {
  std::vector<Call> calls;
  Generator random{0x5EED0F90E3D16350};

  // The program's calls at the edges: zeros, subnormals, the normal range's ends, 1 and its
  // neighbours, powers of two, small whole numbers and short decimals, each with either sign.
  std::vector<std::uint32_t> edges = {0x00000000, 0x00000001, 0x00000002, 0x00000003, 0x007FFFFF,
                                      0x00400000, 0x00800000, 0x00800001, 0x3F7FFFFF, 0x3F800000,
                                      0x3F800001, 0x3FB504F3, 0x3FB504F4, 0x7F7FFFFF, 0x7F7FFFFE,
                                      0x7F000000, 0x5F800000, 0x1F800000, 0x3DCCCCCD, 0x3A83126F};
  for (std::uint32_t e = 0; e < 255; e += 7)
    edges.push_back(e << 23 | 0x000001);
  for (int whole = 1; whole <= 300; ++whole)
    edges.push_back(Real::FromFloat(static_cast<float>(whole)).Bits());
  for (int thousandths = 1; thousandths <= 2000; thousandths += 3)
    edges.push_back(Real{Extended{thousandths} / Extended{1000}}.Bits());
  for (std::uint32_t bits : edges) {
    for (std::uint32_t sign : {0u, 0x80000000u}) {
      calls.push_back(ProgramCall(bits | sign, 2));
      calls.push_back(ProgramCall(bits | sign, 3));
    }
  }
  // Random binary32 bases, the square or the cube first, and now and then the same base again with
  // the other sign (the memo keeps |b|) or after a few others (the memo's entries are replaced).
  for (int i = 0; i < 12000; ++i) {
    const std::uint32_t bits = RandomBinary32(random);
    const int first = 2 + static_cast<int>(random.Below(2));
    calls.push_back(ProgramCall(bits, first));
    if (random.Below(4) == 0)
      calls.push_back(ProgramCall(bits ^ 0x80000000, 5 - first));
    if (random.Below(8) == 0 && calls.size() > 20)
      calls.push_back(ProgramCall(calls[calls.size() - 1 - random.Below(20)].baseBits, first));
  }

  // The general way's edges: the zero table, negative bases with whole and fractional exponents,
  // exponents 2 and 3 on Extended bases that are not binary32 values, the ends of the range.
  const Extended largest = OfFields(false, 32766, ~std::uint64_t{0});
  const Extended smallestNormal = OfFields(false, 1, std::uint64_t{1} << 63);
  const Extended subnormal = OfFields(false, 0, 1);
  const Extended half = FromDouble(0.5);
  const Extended notBinary32 = OfFields(false, kExtendedBias, 0x8000000000000001);
  const Extended bases[] = {Extended{0}, -Extended{0}, subnormal, smallestNormal, Extended{1}, -Extended{1},
                            Extended{2}, -Extended{2}, half, -half, notBinary32, -notBinary32, largest,
                            -largest, FromDouble(10), OfFields(false, kExtendedBias - 16000, std::uint64_t{1} << 63), NextUp(Extended{1}),
                            NextDown(Extended{1})};
  const Extended exponents[] = {Extended{0}, -Extended{0}, subnormal, Extended{1}, Extended{-1}, Extended{2},
                                Extended{3}, Extended{-2}, Extended{4}, Extended{63}, half, -half,
                                FromDouble(0x1p63), FromDouble(0x1p64), FromDouble(0x1.8p1), FromDouble(16384),
                                FromDouble(-16445), FromDouble(1e-30), largest, -largest};
  for (Extended b : bases)
    for (Extended e : exponents)
      calls.push_back({b, e});
  // Random general operands, and random non-binary32 bases squared and cubed.
  for (int i = 0; i < 6000; ++i) {
    const Extended base = RandomExtended(random);
    // A negative base mostly with a whole exponent, which it needs to give a value.
    const bool whole = base < 0 && random.Below(4) != 0;
    calls.push_back({base, whole ? RandomWhole(random) : RandomExponent(random)});
    if (i % 8 == 0)
      calls.push_back({RandomExtended(random), Extended{2 + static_cast<int>(random.Below(2))}});
  }
  return calls;
}

// ---- The ways --------------------------------------------------------------------------------

// Power through the memo, as the program calls it (a Real base, a whole exponent), for a program
// call; the general entry for every other.
Extended ThroughTheMemo(const Call& call) {
  if (call.programCall)
    return Power(Real::FromBits(call.baseBits), call.exponent == Extended{2} ? 2 : 3);
  return Power(call.base, call.exponent);
}

// The memo's new base formed with the library's std::fma (a zero base is not one the memo keeps).
Extended MemoWithLibraryFma(const Call& call) {
  if (call.programCall && (call.baseBits & 0x7FFFFFFF) != 0)
    return RememberBy(call.baseBits, call.exponent == Extended{2}, PowerWay::kFastSoftwareFma);
  return Power(call.base, call.exponent);
}

// A way and the calls it takes: every stride-th of the list (the pairs of binary128 values cost some
// hundred times the others' time: every 8th call keeps the run to seconds under emulation).
struct Way {
  const char* name;
  Extended (*power)(const Call&);
  std::size_t stride = 1;
};

const Way kWays[] = {
    {"fast", [](const Call& c) { return PowerBy(c.base, c.exponent, PowerWay::kFast); }},
    {"fast-library-fma", [](const Call& c) { return PowerBy(c.base, c.exponent, PowerWay::kFastSoftwareFma); }},
    {"careful", [](const Call& c) { return PowerBy(c.base, c.exponent, PowerWay::kBinary128First); }},
    {"pairs", [](const Call& c) { return PowerBy(c.base, c.exponent, PowerWay::kAlwaysCareful); }, 8},
    {"memo", ThroughTheMemo},
    {"memo-library-fma", MemoWithLibraryFma},
};

// ---- The digest ------------------------------------------------------------------------------

// FNV-1a 64 over bytes fed in a fixed order (never a struct's memory: the targets differ in byte order).
struct Digest {
  std::uint64_t hash = 0xCBF29CE484222325;
  void Add(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      hash ^= (value >> (8 * i)) & 0xFF;
      hash *= 0x100000001B3;
    }
  }
};

void Show(const char* way, const Call& call, const ExtendedFields* value, MessageId fault) {
  const ExtendedFields b = FieldsOf(call.base), e = FieldsOf(call.exponent);
  std::printf("%s %04X:%016" PRIX64 " %04X:%016" PRIX64 " ", way, SignAndExponent(b), b.significand,
              SignAndExponent(e), e.significand);
  if (value)
    std::printf("%04X:%016" PRIX64 "\n", SignAndExponent(*value), value->significand);
  else
    std::printf("fault %u\n", static_cast<unsigned>(fault));
}

}  // namespace
}  // namespace velmoras

int main(int argc, char** argv) {
  using namespace velmoras;
  const bool each = argc > 1 && std::strcmp(argv[1], "--each") == 0;
  if (argc > 1 && !each) {
    std::fprintf(stderr, "usage: power_digest [--each]\n");
    return 2;
  }
  if (!SetUpExtendedArithmetic()) {
    std::fprintf(stderr, "power_digest: the program's arithmetic settings cannot be put in force\n");
    return 1;
  }
  const std::vector<Call> calls = Operands();
  for (const Way& way : kWays) {
    Digest digest;
    std::size_t count = 0;
    for (std::size_t i = 0; i < calls.size(); i += way.stride, ++count) {
      const Call& call = calls[i];
      ExtendedFields value;
      const std::optional<MessageId> fault = Intercept([&] { value = FieldsOf(way.power(call)); });
      if (fault) {
        digest.Add(1, 1);
        digest.Add(*fault, 2);
      } else {
        digest.Add(0, 1);
        digest.Add(SignAndExponent(value), 2);
        digest.Add(value.significand, 8);
      }
      if (each)
        Show(way.name, call, fault ? nullptr : &value, fault.value_or(0));
    }
    std::printf("%-16s %6zu calls %016" PRIx64 "\n", way.name, count, digest.hash);
  }
  return 0;
}
