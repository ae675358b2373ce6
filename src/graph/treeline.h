// The rows of a laid-out tree as text.
//
// A row holds a chain of nodes, a node and its first child and that child's first child and so
// on, each name in a cell of one blank, the name and one blank, joined by connectors: "-+-" before
// a first child with younger siblings, "---" before an only child, and, on rows where a parent's
// later children start, "  |-" (a middle child) or "  `-" (the last child); "  |  " carries the
// line past rows between two children, and five blanks stand where there is no line. The last
// character of a connector that ends right before a folded node's name becomes "+". Rows are built
// afresh from the nodes each time, walking from the row's rightmost node up to the view root.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "graph/dirnode.h"

namespace kel {

// The text of a row that would not fit in a line of 1024 bytes.
inline constexpr std::string_view kLineTooLong =
    "Kel: error: line too long in function getTreeLine()";

// Markers in a row's text around the highlighted node's name, where its cell's blanks would be.
inline constexpr char kHighlightStart = 6;
inline constexpr char kHighlightEnd = 7;

// Builds rows; keeps its buffers from one row to the next.
class TreeRowMaker {
 public:
  // The text of row `row` whose rightmost node is `node`, with the highlight markers around
  // `highlight` when that node is on the row. Valid until the next call.
  std::string_view make(const dirnode* node, int row, const dirnode* highlight);
  // Where the markers stand in the last row made; npos when it has none.
  size_t highlightStart() const { return start_; }
  size_t highlightEnd() const { return end_; }

 private:
  std::array<char, DD_MAXDIR> buf_;  // the row fills its end
  std::string shown_;                // a name that is not plain ASCII, as shown
  size_t start_ = std::string::npos;
  size_t end_ = std::string::npos;
};

// The text of a row: `node` is its rightmost node and `row` its number. Empty for a null node.
std::string getTreeLine(const dirnode* node, int row, const dirnode* highlight);

// A row as a screen shows it: the highlight markers become "<" and ">", and the part from
// `standoutBegin` to `standoutEnd` (from the "<" to the ">", or to the end when the ">" is cut off)
// is shown in standout; nothing is when the "<" is cut off.
struct TreeLine {
  std::string text;
  size_t standoutBegin = 0;
  size_t standoutEnd = 0;
};

// Row `row` of the view that holds `tree`, from column `offset` of the row's text on, at most
// `columns` - 1 characters (the last screen column stays empty). Empty when the row does not
// exist or there is no room.
TreeLine drawTreeLine(dirnode* tree, int row, const dirnode* highlight, int offset, int columns);

// Writes every row of the subtree of `node` to `out`, one line per leaf, in row order (folding is
// not consulted: the tree is one fresh from layoutTree). False when writing failed.
bool dumpTree(const dirnode* node, std::FILE* out);

}  // namespace kel
