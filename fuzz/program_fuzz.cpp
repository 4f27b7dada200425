// Fuzz target: the whole program (RunProgram with RunSection) on arbitrary redirected standard input,
// its output redirected or on a screen of any size. The input is either the raw bytes, or answers
// built from the bytes so that counts and coordinates mean something: small whole numbers most of the
// time, and now and then the large counts, the range edges and the malformed lines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/section.h"
#include "fuzz_check.h"
#include "fuzz_platform.h"
#include "errors/messages.h"
#include "lifecycle/run.h"

using namespace velmoras;

namespace {

// Raw inputs longer than this reach nothing new. Built answers may be longer; either way a node count
// of 30000 asks 60000 questions, which meet the end of the input at once, so no input runs for long.
constexpr std::size_t kLongestInput = 4096;

// Answers that a byte from 80 to BF stands for.
constexpr std::string_view kAnswers[64] = {
    "", " ", "0", "1", "-1", "2", "3", "4", "100", "101", "99", "16383", "16384", "16383.5",
    "32767", "32768", "30000", "-0.4", "-0.5", "-0.6", "2.6", "0.5", "1E38", "-1E38",
    "3.4028235E38", "3.4028236E38", "1E39", "1E-45", "1E-50", "1.17549435E-38", "&H7FFF",
    "&HFFFF", "&H8000", "&H10000", "&HFFFFFFFF", "&O17", "&17", "5%", "40000%", "5&", "1 2",
    "1,2", "abc", "-", ".", "1E", "E5", "1D5", "1234567890123456789", "\x03", "\t", "\x1b" "1",
    "\x08", "65535", "-32768", "2147483647", "1e20", "-1e20", "1.5", "7", "20", "50", "-3",
    "32766.5"};

// Answers from bytes, each ended by a carriage return:
//   00..3F  the whole number byte - 8 (-8 to 55)
//   40..7F  a quarter: (byte - 60) / 4
//   80..BF  an entry of kAnswers
//   C0..FF  the next 1 to 32 bytes as they are (a line of any text, even with carriage returns)
std::string BuildAnswers(const std::uint8_t* data, std::size_t size) {
  std::string in;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b < 0x40) {
      in += std::to_string(b - 8);
    } else if (b < 0x80) {
      char text[16];
      std::snprintf(text, sizeof text, "%g", (b - 0x60) / 4.0);
      in += text;
    } else if (b < 0xC0) {
      in += kAnswers[b - 0x80];
    } else {
      const std::size_t length = (b - 0xC0) % 32 + 1;
      for (std::size_t k = 0; k < length && i + 1 < size; ++k)
        in += static_cast<char>(data[++i]);
    }
    in += '\r';
  }
  return in;
}

// The last line of a transcript ended by CR LF, without its line end.
std::string_view LastLine(std::string_view out) {
  out.remove_suffix(2);
  const std::size_t start = out.rfind("\r\n");
  return start == std::string_view::npos ? out : out.substr(start + 2);
}

// A failure the routine can meet on typed answers: the texts its report may begin with.
bool IsRoutineFailure(std::string_view line) {
  for (const MessageId error : {errors::kOverflow, errors::kDivisionByZero, errors::kSubscriptOutOfRange,
                                errors::kInputPastEndOfFile}) {
    const std::string_view text = MessageText(NormalMessageId(error));
    if (line.starts_with(text) && line.substr(text.size()).starts_with(" in module VELMORAS at address "))
      return true;
  }
  return false;
}

}  // namespace

// Byte 0: bit 1 puts standard output on the screen, bit 2 builds answers from the bytes; bytes 1 to 3
// the screen (see SetUp). Standard input is always redirected here.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLongestInput)
    return 0;
  fuzzing::FuzzPlatform platform;
  const std::size_t used = fuzzing::SetUp(platform, data, size);
  platform.inputIsConsole = false;
  const bool built = size > 0 && (data[0] & 4) != 0;
  if (built)
    platform.input = BuildAnswers(data + used, size - used);
  else
    platform.input.assign(reinterpret_cast<const char*>(data + used), size - used);

  const int status = RunProgram(platform, RunSection);
  FUZZ_CHECK(status == 0, "exit status %d", status);
  if (platform.outputIsConsole)
    return 0;
  const std::string_view out = platform.output;
  if (out.ends_with("*Break*"))  // Ctrl-C among the bytes
    return 0;
  FUZZ_CHECK(out.ends_with("\r\n"), "transcript does not end with a line end");
  if (platform.size.columns < 40)  // a result line may be wrapped over two lines there
    return 0;
  const std::string_view last = LastLine(out);
  FUZZ_CHECK(last.starts_with("IXY=") || IsRoutineFailure(last), "last line: %.*s",
             static_cast<int>(last.size()), last.data());
  return 0;
}
