// Paths as kel prints them. A directory's name may hold control characters (ESC, BEL, a line
// feed, ...); written raw to a terminal they would move the cursor, retitle the window or fake
// other output. On a terminal such bytes are shown escaped; to a pipe or a file every path goes
// out exactly as it is, so that scripts get the real name.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kel {

// Whether `stream` is a terminal. Standard output and standard error are asked once per run.
bool onTerminal(std::FILE* stream);

// `path` with every control character escaped as `ls -b` shows it: a backslash becomes "\\",
// BEL, BS, TAB, LF, VT, FF and CR become "\a", "\b", "\t", "\n", "\v", "\f" and "\r", and every
// other byte below 32, DEL and the two bytes of a UTF-8 encoded C1 control (U+0080 to U+009F)
// become three-digit octal escapes ("\033" for ESC). Everything else stays as it is.
std::string escapeControls(std::string_view path);

// `path` as it is to be written to `stream`: escaped on a terminal, untouched elsewhere.
std::string shownPath(std::string_view path, std::FILE* stream);

}  // namespace kel
