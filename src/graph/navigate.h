// Moving through a laid-out tree, searching it, folding it and zooming into it.
//
// Everything works on the view: the tree whose root is the topmost node reached through `parent`
// links from the cursor. That is the whole tree, or, after a zoom-in, the zoomed subtree. Display
// order is the order in which the visible nodes are met reading the rows top to bottom and each row
// left to right: a node, its visible subtree, then its next sibling. Every operation returns a node
// of the view (never null for a non-null cursor); the folding and zooming ones lay the view out
// again and return its new last row (`lastRow`, which the page moves take as their bound). Given a
// TreeOrder of the whole tree, these walk along it where they can: the result is the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/text.h"
#include "graph/dirnode.h"

namespace kel {

class TreeOrder;

// Primitives; none changes anything.
// The leftmost node on `row` of the view that holds node; null when there is no such row.
dirnode* nodeAtRow(dirnode* node, int row);
// The rightmost node of the node's row: first children followed while the node shows them.
dirnode* lastOnRow(dirnode* node);
// The last node of the view in display order: the rightmost node of its last row.
dirnode* lastVisible(dirnode* node);
// The next node in display order; the node itself when it is the last.
dirnode* nextVisible(dirnode* node);
// The previous node in display order; the node itself when it is the view root.
dirnode* prevVisible(dirnode* node);
// The number of the node's ancestors in the view.
int dirnodeDepth(const dirnode* node);

// Cursor moves: each takes the cursor and returns the new one.
dirnode* moveLeft(dirnode* cursor);  // to the parent; the view root stays
// Unfolds a folded cursor (laying the view out and updating lastRow), then goes to nextVisible.
dirnode* moveRight(dirnode* cursor, int& lastRow, TreeOrder* order = nullptr);
dirnode* moveUp(dirnode* cursor);    // previous sibling, else nearest earlier node of its depth
dirnode* moveDown(dirnode* cursor);  // next sibling, else nearest later node of its depth
dirnode* beginOfRow(dirnode* cursor);
dirnode* endOfRow(dirnode* cursor);
dirnode* rootOfView(dirnode* cursor);
dirnode* lastNode(dirnode* cursor);
// Page moves to the leftmost node of the row `height` (or half of it) below or above, held to
// rows 0 .. lastRow.
dirnode* pageForward(dirnode* cursor, int height, int lastRow);
dirnode* pageBackward(dirnode* cursor, int height);
dirnode* halfPageDown(dirnode* cursor, int height, int lastRow);
dirnode* halfPageUp(dirnode* cursor, int height);

// Whether the node fits a search text. The pattern is "*" + text, with "*" appended unless
// `exact`; the node's name must fit the part of it after its last "/" (the text itself, when it
// holds no "/"), and the node's path in the view (dirnodePath) must fit the whole of it. Texts of
// any length are taken.
bool matchesSearch(std::string_view pattern, const dirnode* node, bool exact, bool ignoreCase);
// Four bytes of a name (its last two, its middle one and its second), letters folded, in one
// word: names that differ in it differ however case is taken. Quick to take, and between names of
// one length and one first byte it still tells most apart.
inline uint32_t foldedNameKey(std::string_view name) {
  if (name.empty()) return 0;
  const size_t n = name.size();
  auto at = [&name](size_t i) {
    return static_cast<uint32_t>(foldByte(static_cast<unsigned char>(name[i])));
  };
  return at(n - 1) | at(n > 1 ? n - 2 : 0) << 8 | at(n / 2) << 16 | at(n > 1 ? 1 : 0) << 24;
}

// A search text made ready to be tried on many nodes, as matchesSearch tries it.
class SearchPattern {
 public:
  SearchPattern(std::string_view searchText, bool exact);
  bool fits(const dirnode* node, bool ignoreCase) const;
  // False when no name that begins with the byte `first` and is `length` bytes long can fit.
  bool mayFit(unsigned char first, size_t length, bool ignoreCase) const;
  // False when no name whose foldedNameKey is `key` can fit.
  bool mayFitKey(uint32_t key) const { return !wholeName_ || key == key_; }

 private:
  std::string whole_;  // for the path
  std::string last_;   // for the name
  int first_ = -1;     // the byte every fitting name begins with, or -1
  long length_ = -1;   // the length of every fitting name, or -1
  // When fitting is a comparison of the name with literal_: as a whole, or prefix_ its start.
  bool compare_ = false;
  bool prefix_ = false;
  std::string literal_;
  bool wholeName_ = false;    // the name must equal literal_: names of another key fail
  uint32_t key_ = 0;          // foldedNameKey of literal_
  mutable std::string name_;  // the name being tried, with its terminator
};
// The pattern of the same-name jumps: the node's name, its wildcard characters standing for
// themselves, matched exactly.
SearchPattern sameNamePattern(const dirnode* node);

// The next (previous) node in display order that fits the text, going round from the last node to
// the view root (from the view root to the last node); the start is tried last, so with no fit
// anywhere the cursor stays.
dirnode* searchForward(std::string_view pattern, dirnode* start, bool ignoreCase);
dirnode* searchBackward(std::string_view pattern, dirnode* start, bool ignoreCase);
// The same round to the next (previous) node with the cursor's name (letters folded with
// ignoreCase). Wildcard characters in the name stand for themselves.
dirnode* sameNameForward(dirnode* start, bool ignoreCase);
dirnode* sameNameBackward(dirnode* start, bool ignoreCase);

// Folding and zooming: the cursor does not move; each returns the new lastRow.
// Lays out the view that holds node and returns the row of its last node.
int relayoutView(dirnode* node, TreeOrder* order = nullptr);
int foldNode(dirnode* cursor, TreeOrder* order = nullptr);  // folds the cursor when it has children
int unfoldNode(dirnode* cursor, TreeOrder* order = nullptr);  // unfolds it when it has children
// Folds every child of p that has children, when p shows its children.
int foldChildren(dirnode* p, TreeOrder* order = nullptr);
int foldSubdirLevel(dirnode* cursor, TreeOrder* order = nullptr);  // foldChildren of the cursor
int foldCurrentLevel(dirnode* cursor,
                     TreeOrder* order = nullptr);  // foldChildren of the cursor's parent, if any
// Sets the fold flag of every descendant of t that has children to `fold`; t ends unfolded.
int foldSubtree(dirnode* t, int fold, TreeOrder* order = nullptr);
void setFoldRecursive(dirnode* node, int fold);
int foldCurrentAndSubLevels(
    dirnode* cursor, TreeOrder* order = nullptr);  // foldSubtree of the parent (of the root) with 1
int unfoldCurrentAndSubLevels(dirnode* cursor, TreeOrder* order = nullptr);  // the same with 0
int unfoldAll(dirnode* cursor, TreeOrder* order = nullptr);  // foldSubtree of the view root with 0
// Makes the cursor the view root, saving its links as a new last child of `zoomStack` (named by
// the cursor's path in the view before the zoom), made in `memory`. Nothing for the view root.
int zoomIn(dirnode* cursor, dirnode* zoomStack, dirtree& memory, TreeOrder* order = nullptr);
// Gives the view root back the links of the latest entry of `zoomStack` and drops that entry.
// Nothing when the stack is empty.
int zoomOut(dirnode* cursor, dirnode* zoomStack, TreeOrder* order = nullptr);

}  // namespace kel
