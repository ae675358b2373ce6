// The one stored form of a path, and drive prefixes.
//
// Stored form: an optional lower-case drive prefix ("c:"), components joined by single "/", a
// leading "/" when the input had one, no "." components (but a leading "./"), ".." kept, no
// trailing "/" except for a root ("/" or "c:/"). On Linux no drive is ever current, so a typed
// "d:" prefix stays part of the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"

namespace kel {

// Whether `path` begins with a drive prefix: an ASCII letter and ":".
inline bool hasDrivePrefix(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

// Cleans `path` in place; the result holds at most size - 1 characters.
void kel_fixpath(std::string& path, size_t size = DD_MAXDIR);

// When `path` begins with a drive prefix whose drive exists, makes that drive current and,
// unless useHome, removes the prefix ("/" when nothing followed it).
void changeDisk(std::string& path, bool useHome);

// Unless useHome, drops everything before the first "/" (nothing when there is no "/").
void stripDrive(std::string& path, bool useHome);

// The current directory, cleaned and passed through stripDrive; empty when it cannot be had.
std::string currentPath(bool useHome, size_t size = DD_MAXDIR);

// The same, but never cut: longer than a path buffer holds when the directory's path is.
// Nullopt when the platform cannot say.
std::optional<std::string> currentPathUncut(bool useHome);

// A full path as the platform names a directory (see Platform::getcwd), in the stored form:
// cleaned but never cut, its drive removed unless useHome.
std::string storedPath(std::string path, bool useHome);

}  // namespace kel
