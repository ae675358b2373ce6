// Making and removing directories with the main tree-data file kept in step.
#pragma once

#include <string>

#include "core/text.h"

namespace kel {

// Creates one directory and appends its full path to the tree file, confirming on standard
// output. `path` is cleaned in place. A directory whose path cannot be one line of the file
// (longer than DD_MAXDIR - 1 characters, or holding a line break) is made but not recorded.
void makeDir(std::string& path, const std::string& treeFileName, bool useHome);

// Removes a directory (with `recursive`, after a confirmation read from standard input,
// everything in it) and takes it and everything below it out of the tree file. `path` becomes
// the directory's full path. A symbolic link counts as no directory; recursive removal refuses
// the root and takes end of input as no.
void removeDir(std::string& path, const std::string& treeFileName, bool recursive, bool useHome);

// Removes everything inside `directory`, at any depth, never following a symbolic link (a link
// is removed as an entry). Each entry that cannot be removed is reported by its bare name.
void removeTree(const std::string& directory);

// Rewrites the tree file without `path` and the paths below it. The file is replaced whole;
// when that fails it stays as it was.
void cleanTreeFile(const std::string& treeFileName, const std::string& path);

// Deletes from the set every element naming `path` or a directory below it (letters folded;
// wildcard characters in `path` stand for themselves), and any empty slot. The others keep
// their order.
void removeSubtree(nameset* set, const std::string& path);

// Replaces the file with the set's elements, one per line. False (after a "Kel: " message)
// when the file could not be replaced; it then keeps its old contents.
bool writeNameset(const std::string& fileName, const nameset* set);

}  // namespace kel
