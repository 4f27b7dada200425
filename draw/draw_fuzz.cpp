// Fuzz target: velmoras-draw's reader and SVG writer on arbitrary input, taken as a file of answers or,
// when it starts with the title, as a transcript. Every input gives either a picture or one bad line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "draw/dialogue.h"
#include "draw/json.h"
#include "draw/svg.h"

namespace {

// Longer inputs reach nothing new: a node count of 30000 asks 60000 questions, which meet the end of
// the input at once.
constexpr std::size_t kLongestInput = 4096;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLongestInput)
    return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto read = velmoras::draw::ReadSection(input);
  if (const auto* bad = std::get_if<velmoras::draw::BadInput>(&read)) {
    Check(bad->line >= 1 || bad->message.find("bytes") != std::string::npos,
          "a bad line counts from 1; line 0 is the whole input's");
    Check(bad->message.find_first_of("\r\n") == std::string::npos, "the message is one line");
    return 0;
  }
  const auto& section = std::get<velmoras::draw::DrawnSection>(read);
  Check(section.results.empty() != section.failure.empty(), "results or a failure, not both");
  Check(section.results.empty() || section.results.size() == 6, "six result lines");
  const velmoras::draw::SectionChecks checks = velmoras::draw::CheckSection(section);
  const velmoras::draw::DerivedOrReason derived = velmoras::draw::DeriveQuantities(section, checks);
  const std::string svg = velmoras::draw::DrawSvg(section, checks, derived, {true});
  Check(svg.ends_with("</svg>\n"), "the document is closed");
  const std::string json = velmoras::draw::WriteJson(section, checks, derived);
  Check(json.ends_with("}\n") && json.find("nan") == std::string::npos && json.find("inf") == std::string::npos,
        "the JSON object is closed and holds no infinity or NaN");
  return 0;
}
