#include "graph/treeline.h"

#include <algorithm>
#include <new>

#include "core/glyphs.h"
#include "graph/navigate.h"

namespace kel {

namespace {

constexpr std::string_view kFork = "-+-";
constexpr std::string_view kSingle = "---";
constexpr std::string_view kThrough = "  |  ";
constexpr std::string_view kBranch = "  |-";
constexpr std::string_view kGap = "     ";
constexpr std::string_view kLastBranch = "  `-";

}  // namespace

// The row is written from right to left, into the end of the buffer, each node's piece decided
// by where the walk came from.
std::string_view TreeRowMaker::make(const dirnode* node, int row, const dirnode* highlight) {
  start_ = end_ = std::string::npos;
  if (node == nullptr) return {};
  char* const end = buf_.data() + buf_.size();
  char* p = end;
  const char* marks[2] = {nullptr, nullptr};
  const dirnode* from = nullptr;
  for (const dirnode* n = node;; from = n, n = n->parent) {
    std::string_view name = n->name;
    size_t width = name.size();
    if (!isPlainName(name)) {
      shown_ = shownName(name);
      name = shown_;
      width = static_cast<size_t>(shownWidth(n->name));
    }
    if (name.size() + static_cast<size_t>(end - p) + 8 > buf_.size()) return kLineTooLong;
    bool cell = false;
    std::string_view link;
    if (from == nullptr || !dirnodeIsExpanded(n)) {
      cell = true;
    } else if (n->size == 1) {
      cell = n->y == row;
      link = cell ? kSingle : kGap;
    } else if (from == n->subdirs.front()) {
      cell = n->y == row;
      link = cell ? kFork : kThrough;
    } else if (from == n->subdirs.back()) {
      link = from->y == row ? kLastBranch : kGap;
    } else {
      link = from->y == row ? kBranch : kThrough;
    }
    p -= link.size();
    std::copy(link.begin(), link.end(), p);
    // A connector that ends at the name of a folded node ends in "+".
    if (from != nullptr && from->fold == 1 && !link.empty() && link.size() < 5)
      p[link.size() - 1] = '+';
    const bool marked = cell && n == highlight;
    if (cell) *--p = marked ? kHighlightEnd : ' ';
    if (marked) marks[1] = p;
    if (cell) {
      p -= name.size();
      std::copy(name.begin(), name.end(), p);
    } else {
      p -= width;
      std::fill(p, p + width, ' ');
    }
    if (cell) *--p = marked ? kHighlightStart : ' ';
    if (marked) marks[0] = p;
    if (n->parent == nullptr) break;
  }
  // Away from the view root's own row, its blank stands in front as well.
  if (row != 0) *--p = ' ';
  if (marks[0] != nullptr) {
    start_ = static_cast<size_t>(marks[0] - p);
    end_ = static_cast<size_t>(marks[1] - p);
  }
  return {p, static_cast<size_t>(end - p)};
}

std::string getTreeLine(const dirnode* node, int row, const dirnode* highlight) {
  TreeRowMaker maker;
  return std::string(maker.make(node, row, highlight));
}

// The row's text holds printable glyphs and the two markers; it is cut by screen columns, a glyph
// that would straddle either edge left out.
TreeLine drawTreeLine(dirnode* tree, int row, const dirnode* highlight, int offset, int columns) {
  TreeLine line;
  dirnode* first = nodeAtRow(tree, row);
  if (first == nullptr || columns - 1 <= 0) return line;
  TreeRowMaker maker;
  const std::string_view full = maker.make(lastOnRow(first), row, highlight);
  const size_t marks[2] = {maker.highlightStart(), maker.highlightEnd()};
  int column = 0;
  const int from = std::max(offset, 0);
  const int to = from + columns - 1;
  bool standout = false;
  // One glyph (or marker) of the row: shown when it lies wholly between the edges.
  auto place = [&](std::string_view glyph, int width) {
    const bool shown = column >= from && column + width <= to;
    column += width;
    if (shown) line.text += glyph;
    return shown;
  };
  size_t begin = 0;
  for (size_t i = 0; i <= full.size(); ++i) {
    const bool mark = i == marks[0] || i == marks[1];
    if (!mark && i < full.size()) continue;
    for (const Glyph& g : displayGlyphs(full.substr(begin, i - begin), true))
      place(g.text, g.width);
    if (i == marks[0]) {
      const size_t at = line.text.size();
      if (place("<", 1)) {
        standout = true;
        line.standoutBegin = at;
      }
    } else if (i == marks[1]) {
      place(">", 1);
      if (standout) line.standoutEnd = line.text.size();
      standout = false;
    }
    begin = i + 1;
    if (column >= to) break;
  }
  if (standout) line.standoutEnd = line.text.size();
  return line;
}

bool dumpTree(const dirnode* node, std::FILE* out) {
  if (node == nullptr) return true;
  TreeRowMaker maker;
  std::string buffer;
  bool ok = true;
  auto flush = [&]() {
    if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size())
      ok = false;
    buffer.clear();
  };
  try {
    std::vector<const dirnode*> work{node};
    while (!work.empty() && ok) {
      const dirnode* n = work.back();
      work.pop_back();
      if (n->size > 0) {
        work.insert(work.end(), n->subdirs.rbegin(), n->subdirs.rend());
        continue;
      }
      buffer += maker.make(n, n->y, nullptr);
      buffer += '\n';
      if (buffer.size() >= (size_t{1} << 16)) flush();
    }
  } catch (const std::bad_alloc&) {
    reportAllocError("dumpTree()");
  }
  flush();
  return ok && std::fflush(out) == 0 && std::ferror(out) == 0;
}

}  // namespace kel
