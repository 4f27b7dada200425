// Bytes as terminals send them, and the keys they decode to; the glyphs of code page 437.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <string_view>

#include "platform/glyphs.h"

namespace velmoras {
namespace {

using Status = DecodedKey::Status;

constexpr Key Id(KeyId id) { return Key{id, 0}; }

using namespace std::literals;

struct Case {
  std::string_view bytes;
  Key key;
};

// Each sequence is one whole key, decoded as it arrives in one read.
const Case kKeys[] = {
    // Plain bytes: control codes are characters; both Backspaces are code 8.
    {"a", Key::Char('a')}, {"\r", Key::Char(13)}, {"\t", Key::Char(9)}, {"\x03", Key::Char(3)},
    {"\x7f", Key::Char(8)}, {"\x08", Key::Char(8)}, {"\x1c", Key::Char(28)}, {"\x1d", Key::Char(29)},
    {"\0"sv, Key::Char(0)},
    // Arrows, in CSI and in SS3 (cursor keys mode) form.
    {"\x1b[A", Id(KeyId::Up)}, {"\x1b[B", Id(KeyId::Down)}, {"\x1b[C", Id(KeyId::Right)},
    {"\x1b[D", Id(KeyId::Left)}, {"\x1bOC", Id(KeyId::Right)}, {"\x1bOD", Id(KeyId::Left)},
    {"\x1b[1;5D", Id(KeyId::CtrlLeft)}, {"\x1b[1;5C", Id(KeyId::CtrlRight)},
    {"\x1b[1;6D", Id(KeyId::CtrlLeft)}, {"\x1b[1;2D", Id(KeyId::Left)},
    {"\x1bOd", Id(KeyId::CtrlLeft)}, {"\x1bOc", Id(KeyId::CtrlRight)},  // rxvt
    {"\x1b[1;5A", Id(KeyId::Up)},
    // Home and End in every form that terminals use, with Ctrl.
    {"\x1b[H", Id(KeyId::Home)}, {"\x1b[F", Id(KeyId::End)}, {"\x1bOH", Id(KeyId::Home)},
    {"\x1bOF", Id(KeyId::End)}, {"\x1b[1~", Id(KeyId::Home)}, {"\x1b[4~", Id(KeyId::End)},
    {"\x1b[7~", Id(KeyId::Home)}, {"\x1b[8~", Id(KeyId::End)}, {"\x1b[1;5H", Id(KeyId::CtrlHome)},
    {"\x1b[1;5F", Id(KeyId::CtrlEnd)}, {"\x1b[8^", Id(KeyId::CtrlEnd)},
    // The editing block.
    {"\x1b[2~", Id(KeyId::Insert)}, {"\x1b[3~", Id(KeyId::Delete)}, {"\x1b[5~", Id(KeyId::PageUp)},
    {"\x1b[6~", Id(KeyId::PageDown)}, {"\x1b[5;5~", Id(KeyId::CtrlPageUp)},
    {"\x1b[6;5~", Id(KeyId::CtrlPageDown)}, {"\x1b[Z", Id(KeyId::ShiftTab)},
    {"\x1b[3;5~", Id(KeyId::Ignored)},  // Ctrl-Del is no key of the table
    // Function keys: alone no effect, with any modifier refused.
    {"\x1bOP", Id(KeyId::Function)}, {"\x1bOS", Id(KeyId::Function)}, {"\x1b[15~", Id(KeyId::Function)},
    {"\x1b[24~", Id(KeyId::Function)}, {"\x1b[11~", Id(KeyId::Function)},
    {"\x1b[[A", Id(KeyId::Function)}, {"\x1b[[E", Id(KeyId::Function)},  // Linux console F1, F5
    {"\x1b[1;2P", Id(KeyId::Refused)}, {"\x1b[1;3P", Id(KeyId::Refused)},
    {"\x1b[1;5S", Id(KeyId::Refused)}, {"\x1b[15;2~", Id(KeyId::Refused)},
    {"\x1b[24;5~", Id(KeyId::Refused)}, {"\x1b[25~", Id(KeyId::Refused)},  // Linux Shift-F3
    {"\x1b[1;2R", Id(KeyId::Refused)},  // Shift-F3, which looks like a cursor report of row 1
    // Alt with a letter, digit, minus or equals is refused; with other keys it is no key of the table.
    {"\x1b" "a", Id(KeyId::Refused)}, {"\x1bZ", Id(KeyId::Refused)}, {"\x1b" "1", Id(KeyId::Refused)},
    {"\x1b-", Id(KeyId::Refused)}, {"\x1b=", Id(KeyId::Refused)}, {"\x1b.", Id(KeyId::Ignored)},
    {"\x1b\xc3\xa9", Id(KeyId::Ignored)},
    // UTF-8 characters become the code whose glyph they are.
    {"\xc3\xa9", Key::Char(0x82)}, {"\xc3\x87", Key::Char(0x80)}, {"\xe2\x96\x91", Key::Char(0xB0)},
    {"\xc2\xa0", Key::Char(0xFF)}, {"\xe2\x98\xba", Key::Char(1)}, {"\xe2\x82\xac", Id(KeyId::Ignored)},
    // The keypad in application mode: the keys it is labelled with.
    {"\x1bOp", Key::Char('0')}, {"\x1bOt", Key::Char('4')}, {"\x1bOy", Key::Char('9')},
    {"\x1bOn", Key::Char('.')}, {"\x1bOM", Key::Char(13)}, {"\x1bOm", Key::Char('-')},
    {"\x1bOk", Key::Char('+')}, {"\x1bOl", Key::Char(',')},
};

TEST(KeyDecoder, EachSequenceIsOneKey) {
  for (const Case& c : kKeys) {
    const std::string bytes(c.bytes);
    const DecodedKey d = DecodeKey(bytes, true, false);
    EXPECT_EQ(d.status, Status::Key) << testing::PrintToString(bytes);
    EXPECT_EQ(d.length, bytes.size()) << testing::PrintToString(bytes);
    EXPECT_EQ(d.key, c.key) << testing::PrintToString(bytes);
  }
}

TEST(KeyDecoder, SequencesNotFinishedYetWaitUnlessTimeHasRunOut) {
  const struct {
    const char* bytes;
    DecodedKey whenComplete;
  } cases[] = {
      {"\x1b", {Status::Key, Key::Char(27), 1}},          // Esc alone
      {"\x1b[", {Status::Key, Id(KeyId::Ignored), 2}},    // Alt-[
      {"\x1bO", {Status::Key, Id(KeyId::Refused), 2}},    // Alt-O
      {"\x1b[1;5", {Status::Skip, Key{}, 5}},             // a sequence broken off
      {"\x1b[[", {Status::Skip, Key{}, 3}},
      {"\xc3", {Status::Skip, Key{}, 1}},                 // half a UTF-8 character
      {"\xe2\x96", {Status::Skip, Key{}, 2}},
      {"\x1b[M 5", {Status::Skip, Key{}, 5}},             // a mouse report cut short
      {"\x1b]0;ti", {Status::Key, Id(KeyId::Ignored), 2}}, // no terminator: Alt-] typed, then keys
      {"\x1bP12", {Status::Key, Id(KeyId::Refused), 2}},   // Alt-P typed, then keys
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeKey(c.bytes, true, false).status, Status::Partial) << c.bytes;
    const DecodedKey d = DecodeKey(c.bytes, true, true);
    EXPECT_EQ(d.status, c.whenComplete.status) << c.bytes;
    EXPECT_EQ(d.length, c.whenComplete.length) << c.bytes;
    if (d.status == Status::Key) {
      EXPECT_EQ(d.key, c.whenComplete.key) << c.bytes;
    }
  }
}

TEST(KeyDecoder, KeysTypedAheadComeOneAtATime) {
  std::string bytes = "1\x1b[D\x1b\x1b[3~\xc3\xa9\x7f";
  const Key expected[] = {Key::Char('1'), Id(KeyId::Left), Key::Char(27), Id(KeyId::Delete),
                          Key::Char(0x82), Key::Char(8)};
  for (const Key& key : expected) {
    const DecodedKey d = DecodeKey(bytes, true, false);
    ASSERT_EQ(d.status, Status::Key);
    EXPECT_EQ(d.key, key);
    bytes.erase(0, d.length);
  }
  EXPECT_TRUE(bytes.empty());
}

TEST(KeyDecoder, LateRepliesAndUnknownSequencesAreDropped) {
  for (const char* bytes : {"\x1b[12;40R", "\x1b[?1;2c", "\x1b[?25;1$y", "\x1b[200~", "\x1b[9;5u",
                            "\x1b[1;2;3D", "\x1b[<0;1;1M", "\x1bOz",
                            // Strings that are no keys, to their terminator, and X10 mouse reports.
                            "\x1b]0;title\a", "\x1b]11;rgb:0000/0000/0000\x1b\\", "\x1bP1$r2 q\x1b\\",
                            "\x1b_app\x1b\\", "\x1b^pm\a", "\x1b[M !!", "\x1b[M#4\x7f"}) {
    const DecodedKey d = DecodeKey(bytes, true, false);
    EXPECT_EQ(d.status, Status::Skip) << bytes + 1;
    EXPECT_EQ(d.length, std::string(bytes).size()) << bytes + 1;
  }
}

TEST(KeyDecoder, AStringAmongTypedKeysLeavesTheKeysAround) {
  std::string bytes = "1\x1b]0;4 5\a2\x1b[M!!!3";
  std::string typed;
  while (!bytes.empty()) {
    const DecodedKey d = DecodeKey(bytes, true, false);
    ASSERT_NE(d.status, Status::Partial);
    if (d.status == Status::Key)
      typed += static_cast<char>(d.key.code);
    bytes.erase(0, d.length);
  }
  EXPECT_EQ(typed, "123");
}

// The terminal's replies at start-up, among keys typed before and after them.
TEST(TakeReplies, RepliesAreTakenAndEverythingElseStaysTypeAheadInOrder) {
  const struct {
    std::string_view bytes;
    std::size_t used;          // bytes taken; the rest waits for more
    std::string_view keys;     // type-ahead
    int line, column, shape;   // 0: not replied
    int hidden;                // -1: not replied
  } cases[] = {
      {"\x1b[12;40R", 8, "", 12, 40, 0, -1},
      {"ab\x1b[3;1Rcd", 10, "abcd", 3, 1, 0, -1},  // what follows the report is type-ahead
      {"\x1bP1$r4 q\x1b\\\x1b[?25;2$y\x1b[1;1R", 25, "", 1, 1, 4, 1},
      {"\x1b[?25;1$y\x1b[9;9R", 15, "", 9, 9, 0, 0},
      {"1\x1b[D\x1b[5", 4, "1\x1b[D", 0, 0, 0, -1},  // a sequence not finished yet
      {"x\x1bP1$r", 1, "x", 0, 0, 0, -1},              // a DCS not finished yet
      {"\x1b[1;5D\x1bPzz\x1b\\", 12, "\x1b[1;5D\x1bPzz\x1b\\", 0, 0, 0, -1},  // no replies of ours
      {"\x1b[R\x1b[5;R", 8, "\x1b[R\x1b[5;R", 0, 0, 0, -1},  // not cursor reports
  };
  for (const auto& c : cases) {
    TerminalReplies replies;
    std::string keys;
    const std::string bytes(c.bytes);
    EXPECT_EQ(TakeReplies(bytes, replies, keys), c.used) << testing::PrintToString(bytes);
    EXPECT_EQ(keys, c.keys) << testing::PrintToString(bytes);
    EXPECT_EQ(replies.cursorLine.value_or(0), c.line) << testing::PrintToString(bytes);
    EXPECT_EQ(replies.cursorColumn.value_or(0), c.column) << testing::PrintToString(bytes);
    EXPECT_EQ(replies.shape.value_or(0), c.shape) << testing::PrintToString(bytes);
    EXPECT_EQ(replies.hidden ? int(*replies.hidden) : -1, c.hidden) << testing::PrintToString(bytes);
  }
}

TEST(KeyDecoder, WithoutUtf8EachHighByteIsItsOwnCode) {
  const DecodedKey d = DecodeKey("\xc3\xa9", false, false);
  EXPECT_EQ(d.status, Status::Key);
  EXPECT_EQ(d.length, 1u);
  EXPECT_EQ(d.key, Key::Char(0xC3));
}

// glibc's own conversion table for code page 437 is the reference for codes 128 to 255 (below 128 it
// keeps control codes as they are, where the screen shows pictures).
TEST(Glyphs, HighCodesMatchTheSystemsCodePage) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int code = 128; code < 256; ++code) {
    char in = static_cast<char>(code);
    char out[8] = {};
    char* inp = &in;
    char* outp = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<std::size_t>(-1));
    std::string mine;
    AppendUtf8(mine, GlyphOf(static_cast<std::uint8_t>(code)));
    EXPECT_EQ(mine, std::string(out, outp)) << code;
    EXPECT_EQ(CodeOfGlyph(GlyphOf(static_cast<std::uint8_t>(code))), code);
  }
  iconv_close(cd);
}

TEST(Glyphs, ControlCodesShowTheirPictures) {
  EXPECT_EQ(GlyphOf(0), U' ');
  EXPECT_EQ(GlyphOf(1), U'\u263A');
  EXPECT_EQ(GlyphOf(7), U'\u2022');
  EXPECT_EQ(GlyphOf(27), U'\u2190');
  EXPECT_EQ(GlyphOf(127), U'\u2302');
  EXPECT_EQ(GlyphOf('A'), U'A');
  EXPECT_EQ(CodeOfGlyph(U'A'), std::nullopt);
}

TEST(Glyphs, LocaleDecidesUtf8) {
  EXPECT_TRUE(LocaleIsUtf8(nullptr, nullptr, "en_US.UTF-8"));
  EXPECT_TRUE(LocaleIsUtf8("", "C.utf8", "C"));
  EXPECT_FALSE(LocaleIsUtf8("C", nullptr, "en_US.UTF-8"));  // LC_ALL rules over LANG
  EXPECT_FALSE(LocaleIsUtf8(nullptr, nullptr, "de_DE.ISO-8859-1"));
  EXPECT_FALSE(LocaleIsUtf8(nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace velmoras
