// Output onto the text screen and onto a redirected standard output: the fit rule, line ends, the
// pending wrap, the scrolling window and the scroll owed at start.
#include <gtest/gtest.h>

#include "console/console.h"
#include "fake_platform.h"

namespace velmoras {
namespace {

using testing::FakePlatform;

struct ScreenFixture : ::testing::Test {
  FakePlatform platform;
  Console console{platform};

  void Open(int columns, int lines, ScreenPosition cursor) {
    platform.inputIsConsole = platform.outputIsConsole = true;
    platform.SetSize(columns, lines);
    platform.startCursor = cursor;
    OpenConsole(console);
  }
};

TEST_F(ScreenFixture, ALineFilledToItsLastColumnThenEndedLeavesNoEmptyLine) {
  Open(10, 5, {1, 1});
  PrintTextLine(console, "0123456789");
  PrintTextLine(console, "next");
  EXPECT_EQ(platform.Row(1), "0123456789");
  EXPECT_EQ(platform.Row(2), "next");
  EXPECT_EQ(console.state.cursorLine, 3);
}

TEST_F(ScreenFixture, AnItemThatDoesNotFitGoesWholeToTheNextLine) {
  Open(10, 5, {1, 1});
  PrintText(console, "ABCDEFG");
  PrintText(console, "123456");  // 6 > 10 - 7
  PrintText(console, "wxyz");    // fits exactly: ends in the last column
  PrintText(console, "!");      // nothing fits once the last column is written
  EXPECT_EQ(platform.Row(1), "ABCDEFG");
  EXPECT_EQ(platform.Row(2), "123456wxyz");
  EXPECT_EQ(platform.Row(3), "!");
}

TEST_F(ScreenFixture, AnItemLongerThanALineContinuesOnTheNext) {
  Open(10, 5, {1, 1});
  PrintText(console, "x");
  PrintTextLine(console, "ABCDEFGHIJKLM");  // ends the line first, then runs over
  EXPECT_EQ(platform.Row(1), "x");
  EXPECT_EQ(platform.Row(2), "ABCDEFGHIJ");
  EXPECT_EQ(platform.Row(3), "KLM");
}

TEST_F(ScreenFixture, TheWindowScrollsAndTheLastLineIsNeverTouched) {
  Open(10, 4, {2, 1});
  platform.screen[3] = "status";
  for (const char* text : {"one", "two", "three", "four"})
    PrintTextLine(console, text);
  EXPECT_EQ(platform.Row(1), "three");
  EXPECT_EQ(platform.Row(2), "four");
  EXPECT_EQ(platform.Row(3), "");
  EXPECT_EQ(platform.Row(4), "status");
  EXPECT_EQ(console.state.cursorLine, 3);
}

TEST_F(ScreenFixture, StartingOnTheLastLineTheFirstCharacterScrollsOnce) {
  Open(10, 4, {4, 3});
  platform.screen[0] = "old 1";
  platform.screen[1] = "old 2";
  platform.screen[2] = "old 3";
  EXPECT_TRUE(console.state.scrollPending);
  EXPECT_EQ(console.state.cursorLine, 3);
  EXPECT_EQ(platform.scrolls, 0);  // nothing moves before the first character
  PrintText(console, "ab");
  EXPECT_EQ(platform.scrolls, 1);
  EXPECT_EQ(platform.Row(2), "old 3");
  EXPECT_EQ(platform.Row(3), "  ab");  // the column stays where the cursor stood
}

TEST(StandardOutput, WritesBytesWithCrLfAndKeepsLongTextsOnOneLine) {
  FakePlatform platform;  // both streams redirected: geometry 80 by 25 from the platform
  platform.SetSize(20, 25);
  Console console{platform};
  OpenConsole(console);
  PrintText(console, "AREA=");
  PrintReal(console, Real(12));
  PrintText(console, "0123456789");
  PrintText(console, "0123456789A");  // does not fit the 20 columns: a line end first
  PrintTextLine(console, std::string(25, 'x'));
  EXPECT_EQ(platform.output, "AREA= 12 \r\n0123456789\r\n0123456789A\r\n" + std::string(25, 'x') + "\r\n");
  EXPECT_EQ(platform.screen[0], std::string(20, ' '));  // the screen is left alone
}

// Output put straight into standard output's buffer, in a room of any size, is the bytes written
// through the platform: numbers that fit on the line as it stands and numbers that do not (a line
// end first), texts, characters and line ends, in a room too small for them or filling it exactly.
TEST(StandardOutput, TheRoomInTheBufferTakesTheSameBytes) {
  auto write = [](FakePlatform& platform, int columns) {
    platform.SetSize(columns, 25);
    Console console{platform};
    OpenConsole(console);
    for (const float value : {1.0f, -32766.0f, 12345678.0f, 0.019f, -1.5e-20f}) {
      PrintText(console, "COORDENADA X NUDO#");
      PrintReal(console, Real::FromFloat(value));
      PrintReal(console, Real::FromFloat(value));
      WriteChar(console, '?');
      WriteText(console, " 12.5");
      EndLine(console);
    }
    return platform.Output();
  };
  for (const int columns : {80, 24, 12}) {
    FakePlatform through;
    const std::string expected = write(through, columns);
    for (const std::size_t room : {1, 3, 15, 16, 17, 40, 4096}) {
      FakePlatform straight;
      straight.OfferRoom(room);
      EXPECT_EQ(write(straight, columns), expected) << columns << " columns, room " << room;
    }
  }
}

}  // namespace
}  // namespace velmoras
