// Tree-data files: plain text, one directory per line, searched for a typed name.
#pragma once

#include <string>
#include <string_view>

#include "core/text.h"

namespace kel {

// Appends every non-empty line of the file, cleaned with kel_fixpath, to `set`. A file that
// cannot be opened adds nothing, silently.
void readPathFile(const std::string& fileName, nameset* set);

// Searches one tree-data file for `name` and appends perfect matches (last component equal to
// the name's) and wild ones (last component fitting it; only while perfectList is empty) to the
// lists, dropping paths that banList covers and repeats (letters folded). Lines follow the line
// rule of readLine; a line is used up to its first NUL byte. With `relative` each match carries
// the directory part of fileName (nothing for a bare file name). With quiet clear every match is
// printed as it is found. A file that cannot be opened gets
// "Kel: error opening treedata-file %s" and changes nothing. Memory use does not depend on the
// size of the file.
void scanTreeFile(const std::string& name, const std::string& fileName, bool ignoreCase,
                  nameset* perfectList, nameset* wildList, const nameset* banList, bool relative,
                  bool quiet, bool wildOnly);

// True when the set holds an element equal to `t` with ASCII letters folded.
bool inNameset(std::string_view t, const nameset* set);

// Index of the first entry E with `path` matching E or E + "/*" (letters folded), else -1.
int matchPathList(const std::string& path, const nameset* set);

}  // namespace kel
