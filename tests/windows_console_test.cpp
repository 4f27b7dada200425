// The Windows console's screen and keyboard on a console in memory: cells and colours where the
// window shows them, scrolling, the cursor, the modes taken and given back, and keys in the order
// typed.
#include "platform/windows_console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "windows_fake_console.h"

namespace velmoras {
namespace {

constexpr TextColour kGrey{7, 0};

struct WindowsConsoleTest : testing::Test {
  FakeConsoleState fake;
  WindowsConsole console{std::make_unique<FakeConsole>(fake)};

  const CHAR_INFO& At(int line, int column) {
    return fake.cells[static_cast<std::size_t>((fake.window.Top + line - 1) * fake.width +
                                               fake.window.Left + column - 1)];
  }
};

TEST_F(WindowsConsoleTest, CellsGoWhereTheWindowShowsThemOneWriteALine) {
  EXPECT_EQ(console.Size().columns, 80);
  EXPECT_EQ(console.Size().lines, 25);
  const char* text = "AREA= 12";
  for (int i = 0; text[i] != '\0'; ++i)
    console.PutCell({3, 5 + i}, static_cast<std::uint8_t>(text[i]), kGrey);
  console.PutCell({4, 1}, 0xB0, TextColour{15, 1});  // a glyph of code page 437, in colour
  console.PlaceCursor({4, 2});
  EXPECT_EQ(WindowLine(fake, 3), L"    AREA= 12");
  EXPECT_EQ(At(4, 1).Char.UnicodeChar, L'\u2591');
  EXPECT_EQ(At(4, 1).Attributes, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE |
                                     FOREGROUND_INTENSITY | BACKGROUND_RED);
  EXPECT_EQ(fake.cellWrites, 2);  // one for the run on line 3, one for the cell on line 4
  EXPECT_EQ(fake.cursor.X, 1);
  EXPECT_EQ(fake.cursor.Y, fake.window.Top + 3);
  console.PutCell({26, 1}, 'x', kGrey);  // outside the window: nothing
  console.Flush();
  EXPECT_EQ(fake.cellWrites, 2);
}

TEST_F(WindowsConsoleTest, TheSixteenColoursMapOntoTheConsolesAttributeBits) {
  // The palette's index bits: 1 red, 2 green, 4 blue, 8 bright; the console's: 1 blue, 2 green,
  // 4 red, 8 bright, the background in the high nibble.
  const WORD kBits[16] = {0x0, 0x4, 0x2, 0x6, 0x1, 0x5, 0x3, 0x7,
                          0x8, 0xC, 0xA, 0xE, 0x9, 0xD, 0xB, 0xF};
  for (std::uint8_t fg = 0; fg < 16; ++fg)
    for (std::uint8_t bg = 0; bg < 16; ++bg)
      EXPECT_EQ(ConsoleAttribute(TextColour{fg, bg}), kBits[fg] | (kBits[bg] << 4))
          << int{fg} << " on " << int{bg};
}

TEST_F(WindowsConsoleTest, ABandScrollsUpAndItsLastLineComesInBlank) {
  for (int line = 1; line <= 25; ++line)
    console.PutCell({line, 1}, static_cast<std::uint8_t>('A' + line - 1), kGrey);
  console.ScrollUp(3, 24, TextColour{7, 4});
  EXPECT_EQ(WindowLine(fake, 2), L"B");  // above the band: unchanged
  EXPECT_EQ(WindowLine(fake, 3), L"D");
  EXPECT_EQ(WindowLine(fake, 23), L"X");
  EXPECT_EQ(WindowLine(fake, 24), L"");
  EXPECT_EQ(At(24, 80).Attributes, ConsoleAttribute(TextColour{7, 4}));
  EXPECT_EQ(WindowLine(fake, 25), L"Y");  // below the band: unchanged
  console.ScrollUp(2, 2, kGrey);         // a band of one line is blanked
  EXPECT_EQ(WindowLine(fake, 2), L"");
  EXPECT_EQ(WindowLine(fake, 3), L"D");
  // Nothing outside the window moves.
  EXPECT_EQ(fake.cells[static_cast<std::size_t>((fake.window.Top - 1) * fake.width)].Char.UnicodeChar,
            L' ');
}

TEST_F(WindowsConsoleTest, TheModesTakenAreGivenBackWithTheCursor) {
  const DWORD found = fake.inputMode;
  fake.cursor = COORD{4, static_cast<SHORT>(fake.window.Top + 6)};
  EXPECT_EQ(console.Cursor().line, 7);
  EXPECT_EQ(console.Cursor().column, 5);
  console.TakeOver();
  EXPECT_TRUE(fake.handlerInstalled);
  EXPECT_EQ(fake.inputMode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u);
  EXPECT_NE(fake.inputMode & ENABLE_WINDOW_INPUT, 0u);
  EXPECT_NE(fake.inputMode & ENABLE_QUICK_EDIT_MODE, 0u);  // the user's own setting stays
  EXPECT_TRUE(console.BreakChecking());
  console.SetBreakChecking(false);
  EXPECT_EQ(fake.inputMode & ENABLE_PROCESSED_INPUT, 0u);  // Ctrl-C comes as a key
  EXPECT_TRUE(fake.catching);                              // Ctrl-Break from the handler
  console.ShowCursor(CursorShape::HalfBlock);
  EXPECT_EQ(fake.cursorInfo.dwSize, kHalfBlockCursorSize);
  console.HideCursor();
  EXPECT_FALSE(fake.cursorInfo.bVisible);
  console.PutCell({25, 80}, 'x', kGrey);
  console.SetBreakChecking(true);
  console.GiveBack({25, 81});  // a wrap pending on the last line: the window scrolls once
  EXPECT_EQ(fake.inputMode, found);
  EXPECT_FALSE(fake.handlerInstalled);
  EXPECT_EQ(fake.cursorInfo.dwSize, 25u);
  EXPECT_TRUE(fake.cursorInfo.bVisible);
  EXPECT_EQ(WindowLine(fake, 24).back(), L'x');
  EXPECT_EQ(fake.cursor.X, 0);
  EXPECT_EQ(fake.cursor.Y, fake.window.Bottom);
}

TEST_F(WindowsConsoleTest, KeysComeInTheOrderTypedWithTheHandlersAfterThem) {
  fake.input = {KeyRecord('1', L'1'), KeyRecord(VK_SHIFT, 0, SHIFT_PRESSED),
                KeyRecord(VK_LEFT, 0, ENHANCED_KEY, 2), KeyRecord('2', L'2')};
  fake.input.back().Event.KeyEvent.bKeyDown = FALSE;  // a key let go: no key
  fake.signals.breaks = 1;                            // Ctrl-Break, after the keys above
  EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.ReadKey(), Key::Char('1'));
  EXPECT_EQ(console.ReadKey(), (Key{KeyId::Left, 0}));
  EXPECT_EQ(console.ReadKey(), (Key{KeyId::Left, 0}));  // a repeat count of 2
  EXPECT_EQ(console.ReadKey(), (Key{KeyId::Break, 0}));
  fake.input = {KeyRecord('3', L'3')};
  fake.signals.interrupts = 1;
  console.DiscardTypeAhead();
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_EQ(console.ReadKey(), (Key{KeyId::Break, 0}));  // the console gone: the break key
}

TEST_F(WindowsConsoleTest, AResizeEndsAKeyWaitAndBringsTheNewSize) {
  fake.input = {ResizeRecord(100, 40)};
  fake.window = SMALL_RECT{0, 0, 99, 39};
  EXPECT_EQ(console.ReadKey(), (Key{KeyId::ScreenChanged, 0}));
  EXPECT_EQ(console.TakeScreenChange(), ScreenChange::Resized);
  EXPECT_EQ(console.Size().columns, 100);
  EXPECT_EQ(console.Size().lines, 40);
  EXPECT_EQ(console.TakeScreenChange(), ScreenChange::None);
  fake.window = SMALL_RECT{0, 5, 59, 24};  // a window of another size with no event
  EXPECT_EQ(console.TakeScreenChange(), ScreenChange::Resized);
  EXPECT_EQ(console.Size().columns, 60);
  EXPECT_EQ(console.Size().lines, 20);
}

TEST_F(WindowsConsoleTest, AnEchoIsTextAtTheCursorWithItsMovesAndGlyphs) {
  console.PutCell({1, 1}, 'x', kGrey);  // what was put before the echo comes before it
  console.Echo(std::string("12\b\x82\r\n", 6));
  EXPECT_EQ(fake.cellWrites, 1);
  EXPECT_EQ(fake.echoed, L"12\b\u00e9\r\n");
}

TEST(WindowsConsoleWithout, AConsoleDrawsNothingAndReadsTheBreakKey) {
  WindowsConsole console(nullptr);
  EXPECT_FALSE(console.Present());
  EXPECT_EQ(console.Size().columns, 80);
  EXPECT_EQ(console.Size().lines, 25);
  console.PutCell({1, 1}, 'x', kGrey);
  console.TakeOver();
  EXPECT_FALSE(console.BreakChecking());
  EXPECT_EQ(console.ReadKey(), (Key{KeyId::Break, 0}));
}

}  // namespace
}  // namespace velmoras
