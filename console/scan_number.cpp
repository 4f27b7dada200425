// (placeholder until the number parser lands)
#include "console/scan_number.h"
#include <cstdlib>
#include <string>
namespace velmoras {
ScannedNumber ScanNumber(std::string_view text, std::size_t position) {
  std::string s(text.substr(position));
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  return {Real(Extended{static_cast<long double>(d)}), position + static_cast<std::size_t>(end - s.c_str())};
}
}  // namespace velmoras
