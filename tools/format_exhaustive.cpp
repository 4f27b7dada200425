// format_exhaustive: checks FormatReal against an independent model for every finite binary32
// (or, given a stride, for every stride-th bit pattern), and reports how often the two-stage
// rounding of the number format differs from rounding the exact value once.
//
// The model shares no code with console/number_format.cpp. It takes the value apart with frexp,
// forms the exact value as a GMP integer (m * 2^e, or m * 5^-e over 10^-e), reads all of its decimal
// digits as a string with mpz_get_str, rounds that string by text manipulation (16 digits to nearest
// even, then 7 digits by the 8th digit) and lays the text out with string operations and snprintf.
//
// Usage: format_exhaustive [stride]
//   no argument or 1: all 2^32 - 2^24 finite patterns; each magnitude is modelled once and checked
//                     with both signs.
//   stride > 1:       the patterns 0, stride, 2 * stride, ... below 2^32, infinities and NaNs
//                     skipped.
// Prints "<count> values checked, <count> mismatches" and the first mismatches in hex; exits 1 when
// there is a mismatch, 2 on a bad argument, 0 otherwise.
#include <gmp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/number_format.h"
#include "numeric/real.h"
#include "tools/pattern_sweep.h"

namespace {

constexpr std::size_t kKeep = 10;  // mismatches and differences listed

// The model's view of one magnitude.
struct ModelResult {
  std::string text;       // the expected FormatReal text for the positive sign, blank included
  bool stagesDiffer = false;  // the 7 digits of the two stages differ from rounding the exact value
  std::string exactDigits;    // the digits from rounding the exact value once (when they differ)
};

// Adds one to the last digit of a digit string, carrying. Returns true when the carry ran out of
// the first digit (the string is then "1" followed by zeros, one digit longer).
bool Increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

void StripTrailingZeros(std::string& digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// One thread's model: GMP integers made once and reused.
class Model {
 public:
  Model() {
    mpz_init(x_);
    for (int p = 0; p < kPow5Count; ++p) {
      mpz_init(pow5_[p]);
      mpz_ui_pow_ui(pow5_[p], 5, static_cast<unsigned long>(p));
    }
  }
  ~Model() {
    mpz_clear(x_);
    for (auto& p : pow5_) mpz_clear(p);
  }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // magnitude: a finite, non-negative float.
  void Run(float magnitude, ModelResult& out) {
    out.stagesDiffer = false;
    if (magnitude == 0) {
      out.text = " 0";
      return;
    }
    // magnitude = fr * 2^ex, 0.5 <= fr < 1; fr * 2^24 is a whole number below 2^24.
    int ex = 0;
    const double fr = std::frexp(static_cast<double>(magnitude), &ex);
    const unsigned long m = static_cast<unsigned long>(std::ldexp(fr, 24));
    const int e = ex - 24;  // magnitude = m * 2^e exactly
    // digits_ holds every decimal digit of the exact value; value = 0.digits_ * 10^point.
    long point;
    mpz_set_ui(x_, m);
    if (e >= 0) {
      mpz_mul_2exp(x_, x_, static_cast<mp_bitcnt_t>(e));
      mpz_get_str(buffer_, 10, x_);
      digits_.assign(buffer_);
      point = static_cast<long>(digits_.size());
    } else {  // m * 2^e = m * 5^-e / 10^-e
      if (-e >= kPow5Count) std::abort();
      mpz_mul(x_, x_, pow5_[-e]);
      mpz_get_str(buffer_, 10, x_);
      digits_.assign(buffer_);
      point = static_cast<long>(digits_.size()) + e;
    }
    StripTrailingZeros(digits_);

    // Reference for the report: the exact value rounded once, half away from zero, to 7 digits.
    exact_ = digits_;
    long exactPoint = point;
    if (exact_.size() > 7) {
      const bool up = exact_[7] >= '5';
      exact_.resize(7);
      if (up && Increment(exact_)) ++exactPoint;
      StripTrailingZeros(exact_);
    }

    // Stage 1: 16 significant digits, to nearest, ties to even.
    if (digits_.size() > 16) {
      const char next = digits_[16];
      const bool beyond = digits_.find_first_not_of('0', 17) != std::string::npos;
      const bool odd = ((digits_[15] - '0') % 2) != 0;
      const bool up = next > '5' || (next == '5' && (beyond || odd));
      digits_.resize(16);
      if (up && Increment(digits_)) ++point;
      StripTrailingZeros(digits_);
    }
    // Stage 2: 7 digits, raised when the 8th is 5 or more.
    if (digits_.size() > 7) {
      const bool up = digits_[7] >= '5';
      digits_.resize(7);
      if (up && Increment(digits_)) ++point;
      StripTrailingZeros(digits_);
    }
    if (digits_ != exact_ || point != exactPoint) {
      out.stagesDiffer = true;
      out.exactDigits = exact_ + " x 10^" + std::to_string(exactPoint - static_cast<long>(exact_.size()));
    }

    // Layout. With n digits, the exponent E of the digits is point - n.
    const long n = static_cast<long>(digits_.size());
    const long exponent = point - n;
    std::string& t = out.text;
    t.clear();
    t += ' ';
    if (exponent >= -7 && point <= 7) {
      if (point <= 0) {
        t += '.';
        t.append(static_cast<std::size_t>(-point), '0');
        t += digits_;
      } else if (point >= n) {
        t += digits_;
        t.append(static_cast<std::size_t>(point - n), '0');
      } else {
        t.append(digits_, 0, static_cast<std::size_t>(point));
        t += '.';
        t.append(digits_, static_cast<std::size_t>(point), std::string::npos);
      }
    } else {
      t += digits_[0];
      if (n > 1) {
        t += '.';
        t.append(digits_, 1, std::string::npos);
      }
      char tail[24];
      std::snprintf(tail, sizeof tail, "E%+03ld", point - 1);
      t += tail;
    }
  }

 private:
  mpz_t x_;
  static constexpr int kPow5Count = 200;  // -e reaches 172 (2^-149 = 2^23 * 2^-172)
  mpz_t pow5_[kPow5Count];
  char buffer_[256];  // m * 5^172 has fewer than 130 digits
  std::string digits_;
  std::string exact_;
};

struct Finding {
  std::uint32_t bits;
  std::string program;
  std::string model;
};

struct Tally {
  std::uint64_t checked = 0;
  std::uint64_t mismatches = 0;
  std::uint64_t differences = 0;  // patterns whose two-stage digits differ from the one rounding
  std::vector<Finding> firstMismatches;
  std::vector<Finding> firstDifferences;
};

void Keep(std::vector<Finding>& list, Finding f) {
  if (list.size() < kKeep) list.push_back(std::move(f));
}

void Check(std::uint32_t bits, const ModelResult& model, Tally& tally) {
  std::string expected = model.text;
  if ((bits >> 31) != 0 && expected != " 0") expected[0] = '-';
  const std::string program = velmoras::FormatReal(velmoras::Real::FromBits(bits));
  ++tally.checked;
  if (program != expected) {
    ++tally.mismatches;
    Keep(tally.firstMismatches, {bits, program, expected});
  }
  if (model.stagesDiffer) {
    ++tally.differences;
    Keep(tally.firstDifferences, {bits, program, model.exactDigits});
  }
}

void Print(const char* heading, std::vector<Finding>& list, const char* second) {
  std::sort(list.begin(), list.end(), [](const Finding& a, const Finding& b) { return a.bits < b.bits; });
  if (list.size() > kKeep) list.resize(kKeep);
  for (const Finding& f : list)
    std::printf("  %s 0x%08X: program \"%s\", %s \"%s\"\n", heading, static_cast<unsigned>(f.bits),
                f.program.c_str(), second, f.model.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t stride = velmoras::tools::StrideArgument(argc, argv);
  if (stride == 0)
    return 2;
  // The whole run takes each magnitude once and checks both its signs; a sample takes patterns.
  const bool full = stride == 1;
  const std::uint64_t count = full ? 0x7F800000ull : (0xFFFFFFFFull / stride) + 1;
  velmoras::tools::SweepTime time;
  std::vector<Tally> tallies = velmoras::tools::OnEveryCore<Tally>(
      count,
      [&](std::uint64_t i, Tally& tally) {
        thread_local Model model;
        thread_local ModelResult result;
        const auto bits = static_cast<std::uint32_t>(i * stride);
        if ((bits & 0x7F800000u) == 0x7F800000u) return;  // infinity or NaN
        model.Run(std::bit_cast<float>(bits & 0x7FFFFFFFu), result);
        Check(bits, result, tally);
        if (full) Check(bits | 0x80000000u, result, tally);
      },
      time);
  const unsigned threads = time.threads;
  const double seconds = time.seconds;

  Tally total;
  for (Tally& t : tallies) {
    total.checked += t.checked;
    total.mismatches += t.mismatches;
    total.differences += t.differences;
    for (Finding& f : t.firstMismatches) total.firstMismatches.push_back(std::move(f));
    for (Finding& f : t.firstDifferences) total.firstDifferences.push_back(std::move(f));
  }
  if (full)
    std::printf("all finite binary32 patterns, %u threads, %.1f s\n", threads, seconds);
  else
    std::printf("every %llu-th bit pattern, %u threads, %.1f s\n",
                static_cast<unsigned long long>(stride), threads, seconds);
  std::printf("%llu values checked, %llu mismatches\n", static_cast<unsigned long long>(total.checked),
              static_cast<unsigned long long>(total.mismatches));
  Print("mismatch", total.firstMismatches, "model");
  std::printf("%llu values where the two-stage rounding differs from rounding the exact value once\n",
              static_cast<unsigned long long>(total.differences));
  Print("differs", total.firstDifferences, "exact value rounded half away gives");
  return total.mismatches == 0 ? 0 : 1;
}
