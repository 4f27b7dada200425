// The screen writer's bytes: a run of text drawn at once is the same as its cells drawn one by one,
// and the cursor goes back to the start of its own line by a carriage return.
#include "platform/terminal_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velmoras {
namespace {

// A device that keeps what it is sent.
class Recorder : public ScreenWriter::Device {
 public:
  void Send(std::string_view bytes) override { sent += bytes; }
  void DisplayChanged() override {}
  std::string sent;
};

// A writer on a recorder, with the bytes it has drawn so far.
struct Writer {
  Recorder device;
  ScreenWriter writer{device, false, true};
  std::string Bytes() {
    writer.Flush();
    return device.sent;
  }
};

constexpr ScreenSize kSize{80, 25};
constexpr TextColour kGrey{};

// A run, then one cell at the column after it and one at column 1 of the same line: the cells after
// the run tell whether the writer knows where the terminal's cursor stands, as it would after cells.
TEST(ScreenWriter, ATextRunGivesTheBytesOfItsCellsAndLeavesTheCursorAsThey) {
  struct Case {
    ScreenPosition at;
    std::string text;
  };
  const Case cases[] = {
      {{3, 1}, "COORDENADA X NUDO# 12"},
      {{3, 76}, "ABCDEFGH"},  // past the last column: the rest is not drawn
      {{3, 80}, "XY"},
      {{24, 5}, "\x01\x02 pictures \xdb\xb0"},  // code page 437 pictures, in UTF-8
      {{1, 1}, std::string(200, 'W')},          // longer than a line
      {{26, 1}, "below the screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Writer run, cells;
    run.writer.PutText(c.at, c.text, kGrey, kSize);
    ScreenPosition at = c.at;
    for (const char ch : c.text) {
      cells.writer.PutCell(at, static_cast<std::uint8_t>(ch), kGrey, kSize);
      ++at.column;
    }
    for (Writer* w : {&run, &cells}) {
      w->writer.PutCell({c.at.line, at.column}, 'n', kGrey, kSize);
      w->writer.PutCell({c.at.line, 1}, 's', kGrey, kSize);
    }
    EXPECT_EQ(run.Bytes(), cells.Bytes());
  }
}

TEST(ScreenWriter, TheCursorGoesToColumnOneOfItsOwnLineByACarriageReturn) {
  struct Case {
    int column;            // where "AB" is drawn on line 5
    std::string_view then; // the bytes of the cursor's move to column 1 and a cell there
  };
  const Case cases[] = {
      {1, "\rC"},
      // With a wrap pending in the last column the terminal's cursor is not known: a full move.
      {79, "\x1b[5;1HC"},
  };
  for (const Case& c : cases) {
    Writer w;
    w.writer.PutText({5, c.column}, "AB", kGrey, kSize);
    const std::size_t drawn = w.Bytes().size();
    w.writer.PlaceCursor({5, 1}, kSize);
    w.writer.PutCell({5, 1}, 'C', kGrey, kSize);
    EXPECT_EQ(w.Bytes().substr(drawn), c.then) << c.column;
  }
}

}  // namespace
}  // namespace velmoras
