// The fuzz targets' machine: the scripted machine of the unit tests, set up from the first bytes of an
// input (which streams are redirected, the screen's size and the cursor found at start), and checking
// every screen operation against the geometry it reported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fake_platform.h"
#include "fuzz_check.h"

namespace velmoras::fuzzing {

// Column counts and line counts worth trying: the edges that wrapping and scrolling meet, ordinary
// screens and a very wide one. A terminal always reports at least 1 column and 2 lines.
inline constexpr int kColumns[] = {1, 2, 3, 7, 8, 9, 16, 39, 40, 79, 80, 81, 132, 255, 256, 300};
inline constexpr int kLines[] = {2, 3, 4, 5, 24, 25, 50, 100};

class FuzzPlatform : public testing::FakePlatform {
 public:
  void PutCell(ScreenPosition at, std::uint8_t character, TextColour colour) override {
    CheckOnScreen(at, "PutCell");
    FakePlatform::PutCell(at, character, colour);
  }
  void ScrollUp(int top, int bottom, TextColour colour) override {
    FUZZ_CHECK(1 <= top && top <= bottom && bottom <= size.lines, "ScrollUp %d..%d on %d lines", top,
               bottom, size.lines);
    FakePlatform::ScrollUp(top, bottom, colour);
  }
  void PlaceCursor(ScreenPosition at) override {
    CheckOnScreen(at, "PlaceCursor");
    FakePlatform::PlaceCursor(at);
  }

 private:
  void CheckOnScreen(ScreenPosition at, const char* operation) const {
    FUZZ_CHECK(1 <= at.line && at.line <= size.lines && 1 <= at.column && at.column <= size.columns,
               "%s at %d;%d on a screen of %d by %d", operation, at.line, at.column, size.columns,
               size.lines);
  }
};

// Reads the machine's set-up from the first bytes: byte 0 says which streams are the console (bit 0:
// standard input, bit 1: standard output), byte 1 the screen's size, byte 2 the cursor's line and
// byte 3 its column at start (anything from 0 to one past the edge, as a terminal might answer).
// Returns the number of bytes used.
inline std::size_t SetUp(FuzzPlatform& platform, const std::uint8_t* data, std::size_t size) {
  const auto byte = [&](std::size_t i) -> std::uint8_t { return i < size ? data[i] : 0; };
  platform.inputIsConsole = (byte(0) & 1) != 0;
  platform.outputIsConsole = (byte(0) & 2) != 0;
  const int columns = kColumns[byte(1) % std::size(kColumns)];
  const int lines = kLines[(byte(1) / std::size(kColumns)) % std::size(kLines)];
  platform.SetSize(columns, lines);
  platform.startCursor = {byte(2) % (lines + 2), byte(3) % (columns + 2)};
  return size < 4 ? size : 4;
}

// A key from one byte of the keyboard script: bytes below E0 are character codes, the rest name the
// keys that have no code (arrows, Home, Ins, Ctrl-Break, ...).
inline Key KeyOf(std::uint8_t byte) {
  if (byte < 0xE0)
    return Key::Char(byte);
  constexpr int kNamedKeys = static_cast<int>(KeyId::Ignored);  // Left .. Ignored
  return Key{static_cast<KeyId>(1 + (byte - 0xE0) % kNamedKeys), 0};
}

}  // namespace velmoras::fuzzing
