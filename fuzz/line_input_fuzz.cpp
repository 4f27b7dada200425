// Fuzz target: the line input. A routine that asks three numbers with InputReal runs through the whole
// program against arbitrary bytes: a redirected standard input's bytes, or keys typed on a screen of
// any size, with standard output on the screen or redirected. The run must end normally, at the end of
// the input, or at a break, with every accepted value finite and the screen never left.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/line_input.h"
#include "fuzz_check.h"
#include "fuzz_platform.h"
#include "lifecycle/run.h"

using namespace velmoras;

namespace {

constexpr int kQuestions = 3;

// What the routine got; a Routine is a plain function, so the record is the file's.
struct Answers {
  Real values[kQuestions];
  int accepted = 0;
} answers;

void AskThree(Run& run) {
  for (Real& value : answers.values) {
    InputReal(run.console, value);
    ++answers.accepted;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096)  // beyond a few lines' worth nothing new is reached
    return 0;
  fuzzing::FuzzPlatform platform;
  const std::size_t used = fuzzing::SetUp(platform, data, size);
  for (std::size_t i = used; i < size; ++i) {
    if (platform.inputIsConsole)
      platform.keys.push_back(fuzzing::KeyOf(data[i]));
    else
      platform.input.push_back(static_cast<char>(data[i]));
  }
  answers = Answers{};

  const int status = RunProgram(platform, AskThree);
  FUZZ_CHECK(status == 0, "exit status %d", status);
  for (int i = 0; i < answers.accepted; ++i)
    FUZZ_CHECK(std::isfinite(answers.values[i].ToFloat()), "answer %d not finite", i);
  if (!platform.inputIsConsole) {
    // Only a break (Ctrl-C among the bytes; it discards what is typed ahead) or the end of the
    // bytes stops a run that has not had its three answers.
    bool broke = false;
    for (const std::string& event : platform.log)
      broke = broke || event == "discard";
    FUZZ_CHECK(answers.accepted == kQuestions || broke || platform.inputRead == platform.input.size(),
               "the run ended early with %zu of %zu bytes read", platform.inputRead,
               platform.input.size());
    if (!platform.outputIsConsole) {
      // A transcript ends with a line end, or with "*Break*" right after the typed text.
      const std::string& out = platform.output;
      const std::string_view ending = broke ? "*Break*" : "\r\n";
      FUZZ_CHECK(out.size() >= ending.size() && out.ends_with(ending), "transcript ends badly");
    }
  }
  return 0;
}
