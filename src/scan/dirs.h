// Making and removing directories with the main tree-data file kept in step.
#pragma once

#include <string>

#include "core/text.h"

namespace kel {

// Creates one directory and appends its full path to the tree file. `path` is cleaned in place.
void makeDir(std::string& path, const std::string& treeFileName, bool useHome);

// Removes a directory (with `recursive`, after a confirmation, everything in it) and takes it
// and everything below it out of the tree file. `path` becomes the directory's full path.
void removeDir(std::string& path, const std::string& treeFileName, bool recursive, bool useHome);

// Removes everything inside `directory`, at any depth, never following a symbolic link.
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
