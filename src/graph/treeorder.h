// Every node of a whole tree, hidden ones too, in display order, with where each subtree ends.
//
// The walks that touch a whole view (laying it out, folding or unfolding everything below a
// node, listing the visible nodes) run along these arrays instead of following the links from
// node to node: the next node is known before the current one is read, so the reads of many
// nodes overlap, and a folded subtree is passed over in one step. Each gives exactly what the
// walk of the same name in graph/tree.h or graph/navigate.h gives.
//
// The order holds the child arrays as they were when it was made; it must be made again when one
// of them changes. Fold flags and the links that a zoom cuts and restores may change freely: the
// flags are read from the nodes, and a view may have any node of the tree as its root. Every
// operation says when a node is not in the order (false or nothing), and then changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "graph/dirnode.h"

namespace kel {

// A node as the searches and the moves by depth meet it.
struct VisibleNode {
  dirnode* node;
  int32_t depth;        // in the whole tree
  uint32_t key;         // foldedNameKey of the name
  uint16_t length;      // of the name; 65535 for that or more
  unsigned char first;  // the first byte of the name, 0 for none
};
inline constexpr uint16_t kLongName = 65535;

// The entry for a node at `depth`, its name taken up to a NUL byte as the matcher reads it.
VisibleNode visibleNodeFor(dirnode* node, int32_t depth);

class TreeOrder {
 public:
  TreeOrder() = default;
  // The tree that `root` (no parent) stands at the top of; an empty order for a null root.
  explicit TreeOrder(dirnode* root);

  bool empty() const { return nodes_.empty(); }
  // Where the node stands in the order, found from the root of its view.
  std::optional<uint32_t> indexOf(const dirnode* node);
  // Called before a zoom makes the node a view root, while it is still linked into its view, so
  // that it is found quickly afterwards.
  void noteViewRoot(const dirnode* node);

  // layoutTree(root) for a view root, and the row of the view's last node.
  std::optional<int> layout(dirnode* root);
  // unfoldAndLayout(root) for a view root.
  std::optional<int> unfoldAndLayout(dirnode* root);
  // setFoldRecursive of every child of node: the fold flag of each node below it that has
  // children.
  bool setFoldBelow(const dirnode* node, int fold);
  // Appends the visible nodes of the view whose root is `root`, in display order, with their
  // depth in the whole tree.
  bool appendVisible(const dirnode* root, std::vector<VisibleNode>& out);

 private:
  bool hasChildren(uint32_t i) const { return end_[i] > i + 1; }
  std::optional<uint32_t> indexOfViewRoot(const dirnode* root);
  // Lays out the view from the node at index r; with unfold, unfolds every node of it first.
  int layOut(uint32_t r, bool unfold);

  std::vector<VisibleNode> nodes_;  // in display order of the whole tree, none folded
  std::vector<uint32_t> end_;       // one past the last node of each node's subtree
  std::vector<int32_t> x_;          // each node's column when the tree is laid out from column 0
  std::vector<std::pair<const dirnode*, uint32_t>> roots_;  // view roots met, and where they stand
  std::vector<const dirnode*> path_;                        // room for indexOf
};

}  // namespace kel
