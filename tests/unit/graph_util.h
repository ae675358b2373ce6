// Small trees for the tree tests: built from paths, laid out, and read back as rows or paths.
#pragma once

#include <string>
#include <vector>

#include "core/text.h"
#include "graph/dirnode.h"
#include "graph/navigate.h"
#include "graph/tree.h"
#include "graph/treeline.h"

namespace kel {

// A laid-out tree of the paths, built as the driver's list of matches is.
struct SmallTree {
  explicit SmallTree(const std::vector<std::string>& paths) : root(newTreeRoot(memory)) {
    nameset set;
    for (const auto& p : paths) addToNamesetArray(p, &set);
    fillTreeFromNameset(&set, root, memory);
    layoutTree(root);
  }
  // The node at the path below the root (components joined by "/"), or null.
  dirnode* at(const std::string& path) {
    dirnode* n = findPathInTree(path, root);
    return n != nullptr && dirnodePath(n) == "/" + path ? n : nullptr;
  }

  dirtree memory;
  dirnode* root;
};

// Every row of the view that holds `node`, as getTreeLine gives them, with the highlight markers
// shown as "<" and ">".
inline std::vector<std::string> rowsOf(dirnode* node, const dirnode* highlight = nullptr) {
  std::vector<std::string> rows;
  for (int r = 0;; ++r) {
    dirnode* first = nodeAtRow(node, r);
    if (first == nullptr) break;
    std::string row = getTreeLine(lastOnRow(first), r, highlight);
    for (char& c : row) {
      if (c == kHighlightStart) c = '<';
      if (c == kHighlightEnd) c = '>';
    }
    rows.push_back(row);
  }
  return rows;
}

// The names of the nodes from `from` on in display order, as nextVisible walks them.
inline std::vector<std::string> displayOrder(dirnode* from) {
  std::vector<std::string> names;
  for (dirnode* n = from;; n = nextVisible(n)) {
    names.emplace_back(nameOf(n));
    if (nextVisible(n) == n) break;
  }
  return names;
}

}  // namespace kel
