// Paths as kel prints them. A directory's name may hold control characters (ESC, BEL, a line
// feed, ...); written raw to a terminal they would move the cursor, retitle the window or fake
// other output. On a terminal such a name is shown as the full-screen list shows it
// (displayText: "\x1b" for ESC, "\u202e" for a direction override, "\xff" for a byte that is
// not UTF-8); to a pipe or a file every path goes out exactly as it is, so that scripts get the
// real name.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kel {

// Whether `stream` is a terminal. Standard output and standard error are asked once per run.
bool onTerminal(std::FILE* stream);

// `path` as it is to be written to `stream`: escaped on a terminal, untouched elsewhere. Bytes
// above 127 stay as they are only when the user's locale is UTF-8.
std::string shownPath(std::string_view path, std::FILE* stream);

// Whether `path` fits a path buffer; if not, says so on standard error and false: cut, it would
// name another directory.
bool fitsPathBuffer(const std::string& path);

}  // namespace kel
