// Power's fast way, its steps one at a time (numeric/power_fast.h): the kernels of
// numeric/power_fast_kernels.h compiled once for the fused multiply-add instruction and once with
// std::fma from the library, and the choice between the two.
#include "numeric/power_fast.h"

#include "numeric/power_fast_kernels.h"

namespace velmoras::power_fast {
namespace {

[[VELMORAS_FMA_UNIT]] Step Log2WithUnit(float magnitude) { return Log2Kernel(magnitude); }
[[VELMORAS_FMA_UNIT]] void Exp2Minus1FromPowersWithUnit(const PowerOfY& square, const PowerOfY& cube,
                                                         Step t[2]) {
  t[0] = Exp2Minus1FromPowerKernel(square);
  t[1] = Exp2Minus1FromPowerKernel(cube);
}
// std::fma as the library gives it (a call; exact, slower on a processor without the instruction).
Step Log2InSoftware(float magnitude) { return Log2Kernel(magnitude); }
void Exp2Minus1FromPowersInSoftware(const PowerOfY& square, const PowerOfY& cube, Step t[2]) {
  t[0] = Exp2Minus1FromPowerKernel(square);
  t[1] = Exp2Minus1FromPowerKernel(cube);
}

#if defined(__x86_64__) || defined(__i386__)
const bool kFmaUnit = __builtin_cpu_supports("fma");
#else
constexpr bool kFmaUnit = true;  // std::fma is the processor's own instruction on these targets
#endif

}  // namespace

bool FmaUnitPresent() { return kFmaUnit; }

Step Log2(float magnitude, Fma fma) {
  return fma == Fma::kUnit ? Log2WithUnit(magnitude) : Log2InSoftware(magnitude);
}

void Exp2Minus1FromPowers(const PowerOfY& square, const PowerOfY& cube, Fma fma, Step t[2]) {
  if (fma == Fma::kUnit)
    Exp2Minus1FromPowersWithUnit(square, cube, t);
  else
    Exp2Minus1FromPowersInSoftware(square, cube, t);
}

}  // namespace velmoras::power_fast
