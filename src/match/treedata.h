// Tree-data files: plain text, one directory per line, searched for a typed name.
#pragma once

#include <string>
#include <string_view>

#include "core/text.h"

namespace kel {

// Appends every non-empty line of the file, cleaned with kel_fixpath, to `set`. A file that
// cannot be opened adds nothing, silently.
void readPathFile(const std::string& fileName, nameset* set);

// Searches one tree-data file for `name` and appends perfect and wild matches to the lists,
// dropping banned paths and repeats. A file that cannot be opened gets
// "Kel: error opening treedata-file %s" and changes nothing.
void scanTreeFile(const std::string& name, const std::string& fileName, bool ignoreCase,
                  nameset* perfectList, nameset* wildList, const nameset* banList, bool relative,
                  bool quiet, bool wildOnly);

// True when the set holds an element equal to `t` with ASCII letters folded.
bool inNameset(std::string_view t, const nameset* set);

// Index of the first entry E with `path` matching E or E + "/*" (letters folded), else -1.
int matchPathList(const std::string& path, const nameset* set);

}  // namespace kel
