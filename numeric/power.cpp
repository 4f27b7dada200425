// (placeholder until Power lands)
#include "numeric/power.h"
namespace velmoras {
Extended Power(Extended base, Extended exponent) {
  (void)exponent;
  return base * base;
}
}  // namespace velmoras
