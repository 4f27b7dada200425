// The text screen's glyphs: the code page 437 picture of every character code 0 to 255, as Unicode,
// and the way back from a typed Unicode character to the code with that picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmoras {

// The Unicode code point of the glyph that the text screen shows for code (0 shows as a blank).
char32_t GlyphOf(std::uint8_t code);

// The code whose glyph is the code point c, for c of 128 and above; nullopt when no code shows it.
// (Below 128 a typed character is its own code.)
std::optional<std::uint8_t> CodeOfGlyph(char32_t c);

// Appends the UTF-8 encoding of c to out.
void AppendUtf8(std::string& out, char32_t c);

// Whether the locale that the environment names uses UTF-8: the first non-empty of LC_ALL, LC_CTYPE
// and LANG decides (null pointers and empty strings are skipped); false when none is set.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace velmoras
