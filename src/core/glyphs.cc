/*
 * Cuts a byte string into display glyphs. forEachGlyph walks the bytes, decoding UTF-8 when asked,
 * and asks charWidth for each code point's columns. It then starts a new glyph, joins a zero-width
 * mark to the character before it, or puts a printable escape in place of the input.
 * displayGlyphs, glyphCount and displayText all use that one walk, so they agree glyph for glyph.
 * charWidth reads widths from a UTF-8 locale made once and switched in only around the call.
 */
#include "core/glyphs.h"

#include <locale.h>
#include <wchar.h>

#include <cstdio>

namespace kel {

namespace {

// The C library's UTF-8 character tables, held apart from the process's locale.
locale_t utf8Tables() {
  // Built once, at the first call; the first name that exists wins. With none, every non-ASCII
  // code point gets width -1 and is escaped.
  static const locale_t tables = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (locale_t l = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) return l;
    }
    return static_cast<locale_t>(nullptr);
  }();
  return tables;
}

// Marks that reorder the text around them; shown escaped so a name cannot disguise itself.
bool isDirectionControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Decodes the UTF-8 character at s[i]: its code point and length, or length 0 when the bytes
// there are no valid, shortest-form encoding of a character.
struct Decoded {
  char32_t c = 0;
  size_t length = 0;
};

// Needs i < s.size(). For example, bytes C3 A9: the lead byte gives length 2 and c = 0x03, then c
// = (0x03 << 6) | 0x29 = 0xE9, which is at least min 0x80, so {0xE9, 2}.
Decoded decodeUtf8(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return {b0, 1};
  size_t length;
  char32_t c, min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1Fu, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0Fu, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07u, min = 0x10000;
  } else {
    return {};
  }
  // A sequence cut off by the end of the string gives length 0, so only its lead byte is escaped
  // and the bytes after it are taken one at a time.
  if (i + length > s.size()) return {};
  for (size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return {};
    c = (c << 6) | (b & 0x3Fu);
  }
  // The min check rejects overlong three- and four-byte forms, the lead range already excludes
  // overlong two-byte ones, and an F4 lead can still go past 0x10FFFF.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  return {c, length};
}

std::string escapeByte(unsigned char b) {
  char buf[8];
  // Always four characters, such as "\x1b" for 0x1b, which matches the width 4 given at each
  // escapeByte call.
  std::snprintf(buf, sizeof buf, "\\x%02x", b);
  return buf;
}

std::string escapeChar(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
  return buf;
}

// Walks the glyphs of `s`, handing each finished one to `emit`.
template <typename Emit>
void forEachGlyph(std::string_view s, bool unicode, Emit emit) {
  Glyph pending;
  bool havePending = false;
  bool pendingIsChar = false;  // a character that marks may join, not an escape
  auto flush = [&] {
    if (havePending) emit(pending);
    havePending = false;
  };
  // Emits the glyph in progress before replacing it, so each glyph goes out exactly once.
  auto start = [&](std::string text, int width, bool isChar) {
    flush();
    pending.text = std::move(text);
    pending.width = width;
    pendingIsChar = isChar;
    havePending = true;
  };
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b == 0x7F) {
      start(escapeByte(b), 4, false);
      ++i;
      continue;
    }
    if (b < 0x80) {
      start(std::string(1, static_cast<char>(b)), 1, true);
      ++i;
      continue;
    }
    // With unicode false, every byte from 0x80 up fails here and is escaped by itself.
    const Decoded d = unicode ? decodeUtf8(s, i) : Decoded{};
    if (d.length == 0) {
      start(escapeByte(b), 4, false);
      ++i;
      continue;
    }
    const std::string_view bytes = s.substr(i, d.length);
    i += d.length;
    // Direction controls get -1 so they are escaped even where the tables would give them width 0.
    const int width = isDirectionControl(d.c) ? -1 : charWidth(d.c);
    // A mark joins only a pending character: "e" then U+0301 makes one glyph of width 1. A mark at
    // the start or after an escape falls to the branch below and is escaped itself.
    if (width == 0 && havePending && pendingIsChar) {
      pending.text += bytes;
    } else if (width <= 0) {
      std::string escaped = escapeChar(d.c);
      const int columns = static_cast<int>(escaped.size());
      start(std::move(escaped), columns, false);
    } else {
      start(std::string(bytes), width, true);
    }
  }
  // Emits the last glyph, which nothing after it has flushed.
  flush();
}

}  // namespace

int charWidth(char32_t c) {
  // C0 controls, DEL and C1 controls never reach the tables; printable ASCII is always 1.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return -1;
  if (c < 0x7F) return 1;
  const locale_t tables = utf8Tables();
  if (tables == nullptr) return -1;
  // uselocale changes only this thread's locale, and the previous one is put back before
  // returning.
  const locale_t previous = ::uselocale(tables);
  const int width = ::wcwidth(static_cast<wchar_t>(c));
  ::uselocale(previous);
  // Widths above 2 are capped at 2, and any negative width becomes -1.
  return width < 0 ? -1 : (width > 2 ? 2 : width);
}

std::vector<Glyph> displayGlyphs(std::string_view s, bool unicode) {
  std::vector<Glyph> glyphs;
  forEachGlyph(s, unicode, [&](const Glyph& g) { glyphs.push_back(g); });
  return glyphs;
}

int glyphCount(std::string_view s, bool unicode) {
  // When every byte is printable ASCII, each byte is one glyph, so the count is the length and no
  // walk is needed.
  bool plain = true;
  for (char ch : s) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b >= 0x7F) {
      plain = false;
      break;
    }
  }
  if (plain) return static_cast<int>(s.size());
  int count = 0;
  forEachGlyph(s, unicode, [&](const Glyph&) { ++count; });
  return count;
}

std::string displayText(std::string_view s, bool unicode) {
  std::string out;
  forEachGlyph(s, unicode, [&](const Glyph& g) { out += g.text; });
  return out;
}

}  // namespace kel
