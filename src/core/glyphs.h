// How a name is shown on a character screen: cut into glyphs, each of which takes a known
// number of columns and holds nothing a terminal would act on.
//
// A glyph is one character together with the combining marks that follow it, or the escape of
// something that must not reach the terminal as it is: a byte that is not part of valid UTF-8
// ("\xff"), a control character ("\x1b"), or a character that cannot be shown or that would
// reorder the text around it ("\u202e"). Horizontal scrolling and page widths count glyphs.
//
// Widths are those of the C library's UTF-8 tables (the ones curses uses), read without
// touching the process's locale, so the results are the same in every locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kel {

struct Glyph {
  std::string text;  // printable UTF-8, or ASCII only when not `unicode`
  int width = 0;     // screen columns
};

// Columns a code point takes on its own: 1 or 2, 0 for a mark that combines with the character
// before it, -1 when it cannot be shown.
int charWidth(char32_t c);

// The glyphs of `s`. With `unicode` false (a terminal that cannot show UTF-8) every byte above
// 127 is escaped as well, so that each byte is one glyph.
std::vector<Glyph> displayGlyphs(std::string_view s, bool unicode);

// displayGlyphs(s, unicode).size(), without building them.
int glyphCount(std::string_view s, bool unicode);

// The glyphs of `s` joined: the form to print where a name must not disturb the terminal.
std::string displayText(std::string_view s, bool unicode);

}  // namespace kel
