// Fuzz target: ScanNumber on arbitrary byte strings from an arbitrary start position. It may fail only
// with "Overflow" or "Type mismatch" through RunTimeError; otherwise its value is finite and its end
// lies between the start and the end of the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/scan_number.h"
#include "fuzz_check.h"
#include "errors/messages.h"
#include "errors/run_time_error.h"

using namespace velmoras;

// The first byte picks the start position; the rest is the text (longer than any typed line may be).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t position = data[0] % (text.size() + 1);

  ScannedNumber scanned;
  const auto failure = Intercept([&] { scanned = ScanNumber(text, position); });
  if (failure) {
    FUZZ_CHECK(*failure == NormalMessageId(errors::kOverflow) ||
                   *failure == NormalMessageId(errors::kTypeMismatch),
               "unexpected failure id %#x", static_cast<unsigned>(*failure));
    return 0;
  }
  FUZZ_CHECK(scanned.end >= position && scanned.end <= text.size(), "end %zu, start %zu, size %zu",
             scanned.end, position, text.size());
  FUZZ_CHECK(std::isfinite(scanned.value.ToFloat()), "value not finite");
  // Scanning is a pure function of the text: a second scan gives the same bits and end.
  ScannedNumber again;
  const auto second = Intercept([&] { again = ScanNumber(text, position); });
  FUZZ_CHECK(!second && again.end == scanned.end && again.value.Bits() == scanned.value.Bits(),
             "second scan differs");
  return 0;
}
