// Rewriting tree-data files whole: without a directory and its subtree, or from a set.
#pragma once

#include <functional>
#include <string>

#include "core/text.h"

namespace kel {

// Rewrites the tree file without `path` and the paths below it that name no existing directory
// (a directory that is still there, one whose name differs only in letter case among them, stays
// listed). The other lines are written back in the stored form, empty lines and carriage returns
// dropped; a line longer than DD_MAXDIR - 1 characters is copied whole. The file is read and
// replaced whole under its lock; when that fails it stays as it was, and the result is false.
bool cleanTreeFile(const std::string& treeFileName, const std::string& path);

// Deletes from the set every element naming `path` or a directory below it (letters folded;
// wildcard characters in `path` stand for themselves) for which `keep`, when given, is false,
// and any empty slot. The others keep their order.
void removeSubtree(nameset* set, const std::string& path,
                   const std::function<bool(const std::string&)>& keep = {});

// Replaces the file with the set's elements, one per line. False (after a "Kel: " message)
// when the file could not be replaced; it then keeps its old contents.
bool writeNameset(const std::string& fileName, const nameset* set);

}  // namespace kel
