// The tree of known directories: built from paths, laid out for drawing, and the paths of its
// nodes.
//
// A path adds one node per component; components are what lies between "/" separators (empty ones
// do not count, and a path ends at its first NUL byte, as a C string would). A node's children
// stand in the order in which they were first met. The root's name is "/"; paths with drive
// letters put the drives ("c:") below it, others their top-level directories.
//
// Layout: every visible node (no folded ancestor) gets a row `y`, counted from 0 at the row of the
// node laid out from, and a column `x` where its cell starts (the name itself is one column to the
// right). Columns are screen columns: a name takes its shownWidth. A node's first child shares its
// row and stands `width of the name + 5` columns to its right; each later child starts on the row
// after the last one used by its elder sibling's subtree. Every walk here is iterative, so trees
// of any depth are safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "graph/childindex.h"
#include "graph/dirnode.h"

namespace kel {

// A new root in `tree`: no children, name "/", at column 0 and row 0.
dirnode* newTreeRoot(dirtree& tree);

// Adds one path below `root`, creating the nodes that are missing: at each step the first child
// whose name equals the component byte for byte is followed, but only below a node that shows its
// children (a folded node gets a new child). New children go last and are linked to their elder
// sibling. The new nodes go into `tree`, the arena that holds root. Every lookup scans the child
// list; fillTreeFromNameset and TreeBuilder are the fast ways to add many paths.
void addPathToTree(std::string_view path, dirnode* root, dirtree& tree);

// Sorts the set in place (ascending byte order) and adds every element in that order, as
// addPathToTree would. The elements themselves are left as they were. Nothing for a null set or
// root. On a root without children, lookups take constant time.
void fillTreeFromNameset(nameset* set, dirnode* root, dirtree& tree);

// Builds a whole tree from paths given in any order: the tree is the one fillTreeFromNameset makes
// from the same paths, but the paths are neither kept nor sorted, so memory goes to the nodes only
// and each path costs time in proportion to its length. The paths must be in the stored form
// kel_fixpath gives them (a path in any other form adds the same nodes, but the order of siblings
// may then differ).
class TreeBuilder {
 public:
  // The root and every node go into `tree`.
  explicit TreeBuilder(dirtree& tree);
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;

  void add(std::string_view path);
  // Puts every child list in order, links the siblings, lays the tree out (as layoutTree does) and
  // returns the root. The builder is spent afterwards.
  //
  // With inDisplayOrder, every node is made anew in the order of display, each name and child
  // array beside its node, and the first nodes go: walks through the tree then read memory from
  // start to end, which is several times quicker on large trees. It costs the time of one more
  // copy, and for a moment memory for two trees.
  dirnode* finish(bool inDisplayOrder = false);

 private:
  dirtree& tree_;
  dirnode* root_;
  ChildIndex index_;
  std::string previous_;        // the previous path
  std::vector<size_t> ends_;    // where each of its components ends in it
  std::vector<dirnode*> last_;  // the nodes of its components, from the top
};

// Lays out the visible nodes below `node` from the node's own `x` and `y` (the node itself does
// not move). Run it again on the view's root after any change of a fold flag or of the root.
void layoutTree(dirnode* node);
// Unfolds the node and every node below it, hidden ones too, and lays them out, in one walk;
// returns the last row. The same as unfolding them all and then layoutTree.
int unfoldAndLayout(dirnode* node);

// Follows the path's components from the root of the view that holds `tree`, through nodes that
// show their children, as far as they match (byte for byte, the first match in each child list):
// the deepest node reached, the root when not even the first component matches. Null only for a
// null tree.
dirnode* findPathInTree(std::string_view path, dirnode* tree);

// "/" followed by the names from the view root's child down to the node, joined with "/"; "/" for
// the view root itself. Not cut, however deep the node.
std::string dirnodePath(const dirnode* node);

// The names of the zoom entries (the children of `stack`) joined with "/". An entry whose name
// would take the text to 1024 characters or more is left out (its separator stays).
std::string zoomStackPath(const dirnode* stack);

}  // namespace kel
