// round_trip: checks that every number the program writes reads back as the same number: for each
// finite Real v, the text of FormatReal(v) given to ScanNumber yields a Real whose FormatReal is that
// same text (or, given a stride, for every stride-th bit pattern).
//
// Each mismatch is put in one of two kinds by the correctly rounded reading of the text (strtof):
//   the parser's: the nearest Real to the text would have written the text again, ScanNumber's does
//     not; a fault of the conversion.
//   the format's: the nearest Real to the text writes another text, so no reader can bring the text
//     back. This happens where a power of ten lies just above a power of two and the nearest Real
//     to it lies below it: below the power of ten the 7 digits are ten times finer than above it,
//     and finer than the Reals (" 1E+28" and, among the subnormals, " 1E-38").
// Besides, it counts two things that are not failures: the values whose text reads back as another
// Real (7 digits cannot tell every binary32 apart), and the readings where ScanNumber's conversion
// (18 digits, powers of ten in Extended, rounded to a double, then to a Real) lands on another Real
// than the correctly rounded reading, which shows where the conversion's own roundings matter.
//
// Usage: round_trip [stride]
//   no argument or 1: all 2^32 - 2^24 finite patterns, both signs.
//   stride > 1:       the patterns 0, stride, 2 * stride, ... below 2^32, infinities and NaNs skipped.
// Prints "<count> values, <count> mismatches" and the first mismatches of each kind in hex with their
// texts; exits 1 when the parser causes a mismatch, 2 on a bad argument, 0 otherwise.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/number_format.h"
#include "console/scan_number.h"
#include "errors/run_time_error.h"
#include "numeric/real.h"
#include "numeric/settings.h"
#include "tools/pattern_sweep.h"

namespace {

constexpr std::size_t kKeep = 16;  // findings listed of each kind

struct Finding {
  std::uint32_t bits;       // the pattern written
  std::string text;         // its FormatReal text
  std::string outcome;      // what reading it back gave
};

struct Tally {
  std::uint64_t values = 0;
  std::uint64_t mismatches = 0;
  std::uint64_t formatGaps = 0;     // mismatches that the nearest Real to the text has as well
  std::uint64_t otherReal = 0;      // the text reads back as another Real with the same text
  std::uint64_t notNearest = 0;     // ScanNumber's Real is not the text's correctly rounded Real
  std::vector<Finding> firstMismatches;   // the parser's
  std::vector<Finding> firstFormatGaps;
  std::vector<Finding> firstNotNearest;
};

void Keep(std::vector<Finding>& list, Finding f) {
  if (list.size() < kKeep) list.push_back(std::move(f));
}

std::string Hex(std::uint32_t bits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(bits));
  return buffer;
}

void Check(std::uint32_t bits, Tally& tally) {
  using namespace velmoras;
  ++tally.values;
  const std::string text = FormatReal(Real::FromBits(bits));
  Real read;
  std::size_t readEnd = 0;
  const std::optional<MessageId> failure = Intercept([&] {
    const ScannedNumber scanned = ScanNumber(text, 0);
    read = scanned.value;
    readEnd = scanned.end;
  });

  // The correctly rounded reading, for the report (the text is plain C syntax: " 12.5", "-1E-45").
  const float nearest = std::strtof(text.c_str(), nullptr);
  const std::uint32_t nearestBits = Real::FromFloat(nearest).Bits();

  const bool nearestWritesText = FormatReal(Real::FromFloat(nearest)) == text;

  if (failure) {
    ++tally.mismatches;
    char what[64];
    std::snprintf(what, sizeof what, "failure %04X (nearest Real %s)", static_cast<unsigned>(*failure),
                  Hex(nearestBits).c_str());
    Keep(tally.firstMismatches, {bits, text, what});
    return;
  }
  const std::uint32_t readBits = read.Bits();
  const std::string again = FormatReal(read);
  if (again != text || readEnd != text.size()) {
    ++tally.mismatches;
    const bool formatGap = !nearestWritesText && readBits == nearestBits && readEnd == text.size();
    if (formatGap) ++tally.formatGaps;
    Keep(formatGap ? tally.firstFormatGaps : tally.firstMismatches, {bits, text,
                                 "read " + Hex(readBits) + " \"" + again + "\" end " +
                                     std::to_string(readEnd) + " (nearest Real " + Hex(nearestBits) +
                                     ")"});
  } else if (readBits != bits) {
    ++tally.otherReal;
  }
  if (readBits != nearestBits) {
    ++tally.notNearest;
    Keep(tally.firstNotNearest, {bits, text, "read " + Hex(readBits) + ", nearest Real " + Hex(nearestBits)});
  }
}

void Print(const char* heading, std::vector<Finding>& list) {
  std::sort(list.begin(), list.end(), [](const Finding& a, const Finding& b) { return a.bits < b.bits; });
  if (list.size() > kKeep) list.resize(kKeep);
  for (const Finding& f : list)
    std::printf("  %s %s \"%s\": %s\n", heading, Hex(f.bits).c_str(), f.text.c_str(), f.outcome.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (!velmoras::SetUpExtendedArithmetic()) {
    std::fprintf(stderr, "%s: the floating-point unit does not take the program's settings\n", argv[0]);
    return 2;
  }
  const std::uint64_t stride = velmoras::tools::StrideArgument(argc, argv);
  if (stride == 0)
    return 2;
  velmoras::tools::SweepTime time;
  std::vector<Tally> tallies = velmoras::tools::OnEveryCore<Tally>(
      0xFFFFFFFFull / stride + 1,
      [&](std::uint64_t i, Tally& tally) {
        thread_local const bool settings = velmoras::SetUpExtendedArithmetic();  // each thread's own
        (void)settings;
        const auto bits = static_cast<std::uint32_t>(i * stride);
        if ((bits & 0x7F800000u) == 0x7F800000u) return;  // infinity or NaN
        Check(bits, tally);
      },
      time);
  const unsigned threads = time.threads;
  const double seconds = time.seconds;

  Tally total;
  for (Tally& t : tallies) {
    total.values += t.values;
    total.mismatches += t.mismatches;
    total.formatGaps += t.formatGaps;
    total.otherReal += t.otherReal;
    total.notNearest += t.notNearest;
    for (Finding& f : t.firstMismatches) total.firstMismatches.push_back(std::move(f));
    for (Finding& f : t.firstFormatGaps) total.firstFormatGaps.push_back(std::move(f));
    for (Finding& f : t.firstNotNearest) total.firstNotNearest.push_back(std::move(f));
  }
  if (stride == 1)
    std::printf("all finite binary32 patterns, %u threads, %.1f s\n", threads, seconds);
  else
    std::printf("every %llu-th bit pattern, %u threads, %.1f s\n",
                static_cast<unsigned long long>(stride), threads, seconds);
  std::printf("%llu values, %llu mismatches\n", static_cast<unsigned long long>(total.values),
              static_cast<unsigned long long>(total.mismatches));
  const std::uint64_t parsers = total.mismatches - total.formatGaps;
  std::printf("%llu caused by the parser (the nearest Real would write the text again)\n",
              static_cast<unsigned long long>(parsers));
  Print("mismatch", total.firstMismatches);
  std::printf("%llu where the nearest Real to the text writes another text (no reader brings it back)\n",
              static_cast<unsigned long long>(total.formatGaps));
  Print("format", total.firstFormatGaps);
  std::printf("%llu values whose text reads back as another Real with the same text\n",
              static_cast<unsigned long long>(total.otherReal));
  std::printf("%llu readings where the conversion differs from the correctly rounded Real of the text\n",
              static_cast<unsigned long long>(total.notNearest));
  Print("differs", total.firstNotNearest);
  return parsers == 0 ? 0 : 1;
}
