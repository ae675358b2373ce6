// The alias file ("word path" per line) and appending the current directory to a data file.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/text.h"

namespace kel {

// Looks `name` (one leading "/" ignored) up in the alias file and appends the path of every line
// whose alias equals it, byte for byte, to perfectList (wildList with wildOnly), unless that
// list already holds it (letters folded). With quiet clear each path added is printed. A missing
// alias file adds nothing.
//
// A line is an alias, blanks (spaces or tabs), then the path to the end of the line, CRs
// dropped. Lines that do not follow this form are skipped and can never match: an alias
// without a path, an alias longer than 255 characters, a path that is neither absolute nor
// drive-prefixed (also what is left of an alias typed with blanks in it), a path holding a NUL
// byte, and a path longer than DD_MAXDIR - 1 characters (after the line-too-long message).
void scanAliasFile(const std::string& name, const std::string& aliasFileName, nameset* perfectList,
                   nameset* wildList, bool quiet, bool wildOnly);

// Calls fn(alias, path) for every line of the alias file that follows the form above, in file
// order. False when the file cannot be opened.
bool forEachAlias(const std::string& aliasFileName,
                  const std::function<void(const std::string& alias, const std::string& path)>& fn);

// Appends the current directory (and with `parents` its ancestors, nearest first, down to the
// top-level directory) to the file and confirms each line on standard output once all of them
// are written, under the file's lock. A file that cannot be locked or opened gets "Kel: error
// opening file %s for write."; a current directory that cannot be one line (see currentPathLine)
// writes nothing. With `asPattern` (ban lines, which are patterns) each line is written as
// literalPattern gives it, so that it covers that directory and no other. False when nothing was
// added.
bool addCurrentPath(const std::string& fileName, bool useHome, bool parents,
                    bool asPattern = false);

// The current directory as the data files store it: cleaned, its drive removed unless useHome.
// Nullopt, after a "Kel: " error on standard error, when it cannot be one whole line of a data
// file: unknown, longer than DD_MAXDIR - 1 characters (a cut path would name another
// directory), or holding a line feed or carriage return (it would turn into other lines).
std::optional<std::string> currentPathLine(bool useHome);

}  // namespace kel
