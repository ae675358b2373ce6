// Cutting names into glyphs for the screen: characters as they are, everything a terminal would
// act on escaped.
#include "core/glyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace kel {
namespace {

// The glyphs of `s` as "text/width" joined by spaces.
std::string described(std::string_view s, bool unicode) {
  // Each glyph is written as its text, a slash and its width, with a space before every glyph but
  // the first, so an empty input gives an empty string.
  std::string out;
  for (const Glyph& g : displayGlyphs(s, unicode)) {
    if (!out.empty()) out += ' ';
    // The glyph text is not escaped again here: in the "ascii" case the slash glyph shows as
    // "//1".
    out += g.text + "/" + std::to_string(g.width);
  }
  return out;
}

TEST(Glyphs, CharactersAndEscapes) {
  // Each case pairs an input and its unicode flag with the expected description; the name labels
  // failures through SCOPED_TRACE.
  struct Case {
    const char* name;
    std::string in;
    bool unicode;
    std::string glyphs;
  };
  const Case cases[] = {
      {"ascii", "a/b", true, "a/1 //1 b/1"},
      {"two-byte letter", "\xc3\xa9t\xc3\xa9", true, "\xc3\xa9/1 t/1 \xc3\xa9/1"},
      {"wide characters", "\xe6\x97\xa5\xe6\x9c\xac", true, "\xe6\x97\xa5/2 \xe6\x9c\xac/2"},
      {"emoji, four bytes", "\xf0\x9f\x98\x80", true, "\xf0\x9f\x98\x80/2"},
      {"combining mark joins its letter", "e\xcc\x81x", true, "e\xcc\x81/1 x/1"},
      {"two marks on a wide character", "\xe6\x97\xa5\xcc\x81\xcc\x82", true,
       "\xe6\x97\xa5\xcc\x81\xcc\x82/2"},
      {"mark with nothing before it",
       "\xcc\x81"
       "a",
       true, "\\u0301/6 a/1"},
      {"mark after an escape stays apart", "\x01\xcc\x81", true, "\\x01/4 \\u0301/6"},
      {"control characters", std::string("a\x1b[2J\x7f\n\0", 8), true,
       "a/1 \\x1b/4 [/1 2/1 J/1 \\x7f/4 \\x0a/4 \\x00/4"},
      {"C1 control", "\xc2\x85", true, "\\u0085/6"},
      {"direction override",
       "a\xe2\x80\xae"
       "b",
       true, "a/1 \\u202e/6 b/1"},
      {"invalid lead byte",
       "\xff"
       "a",
       true, "\\xff/4 a/1"},
      {"cut sequence", "\xe6\x97", true, "\\xe6/4 \\x97/4"},
      {"overlong slash", "\xc0\xaf", true, "\\xc0/4 \\xaf/4"},
      {"surrogate", "\xed\xa0\x80", true, "\\xed/4 \\xa0/4 \\x80/4"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", true, "\\xf4/4 \\x90/4 \\x80/4 \\x80/4"},
      {"unassigned", "\xcd\xb8", true, "\\u0378/6"},
      {"backslash is a character", "a\\b", true, "a/1 \\/1 b/1"},
      {"no unicode: bytes escaped", "\xc3\xa9x", false, "\\xc3/4 \\xa9/4 x/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(described(c.in, c.unicode), c.glyphs);
    // glyphCount must agree with the number of glyphs displayGlyphs returns for every case, so
    // counting and cutting cannot drift apart.
    EXPECT_EQ(glyphCount(c.in, c.unicode), static_cast<int>(displayGlyphs(c.in, c.unicode).size()));
  }
}

TEST(Glyphs, DisplayTextHoldsNothingATerminalActsOn) {
  // The input holds bytes of the kinds the cases above escape, and the expected text shows each of
  // them in its escaped form.
  const std::string hostile = "x\x1b]0;owned\x07\x9b\xff\xe2\x80\xae";
  const std::string shown = displayText(hostile, true);
  EXPECT_EQ(shown, "x\\x1b]0;owned\\x07\\x9b\\xff\\u202e");
  // Every byte of the result must lie between 0x20 and 0x7e, so no raw control or invalid byte
  // survives.
  for (char c : shown) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 && b < 0x7f) << int(b);
  }
  // Printable text is its own display form, in both modes.
  EXPECT_EQ(displayText("/home/ann/src", false), "/home/ann/src");
  // In unicode mode valid multibyte letters keep their bytes, so the printable-ASCII check above
  // holds only for escaped input.
  EXPECT_EQ(displayText("/home/\xc3\xa4nn", true), "/home/\xc3\xa4nn");
}

TEST(Glyphs, WidthsDoNotDependOnTheProcessLocale) {
  // The tests run in the "C" locale, where the C library knows no wide characters.
  EXPECT_EQ(charWidth(U'a'), 1);
  // Widths come out the same in the C locale: 2 for a wide character, 0 for a combining mark, and
  // -1 for characters shown as escapes.
  EXPECT_EQ(charWidth(U'\u65e5'), 2);
  EXPECT_EQ(charWidth(U'\u0301'), 0);
  EXPECT_EQ(charWidth(U'\u0085'), -1);
  EXPECT_EQ(charWidth(U'\t'), -1);
}

}  // namespace
}  // namespace kel
