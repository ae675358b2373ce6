// Making and removing directories with the main tree-data file kept in step.
#pragma once

#include <string>

#include "core/text.h"

namespace kel {

// Creates one directory and appends its full path to the tree file, confirming on standard
// output. `path` is cleaned in place. A directory whose path cannot be one line of the file
// (longer than DD_MAXDIR - 1 characters, or holding a line break) is made but not recorded.
// True when the directory was made and recorded.
bool makeDir(std::string& path, const std::string& treeFileName, bool useHome);

// Removes a directory (with `recursive`, after a confirmation read from standard input,
// everything in it) and takes it and everything below it out of the tree file. `path` becomes
// the directory's full path. A symbolic link counts as no directory; recursive removal refuses
// the root and takes end of input as no. True when the directory is gone and the tree file
// was cleaned, or when the user declined; false after any failure.
bool removeDir(std::string& path, const std::string& treeFileName, bool recursive, bool useHome);

// Removes everything inside `directory`, at any depth, never following a symbolic link (a link
// is removed as an entry). Each entry that cannot be removed is reported by its bare name.
// False when anything stayed.
bool removeTree(const std::string& directory);

}  // namespace kel
