// (placeholder until the number format lands)
#include "console/number_format.h"
#include <cstdio>
namespace velmoras {
std::string FormatReal(Real value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "% .7G", static_cast<double>(value.ToFloat()));
  return buf;
}
}  // namespace velmoras
