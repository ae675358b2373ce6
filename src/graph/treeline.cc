#include "graph/treeline.h"

#include <new>

#include "graph/navigate.h"

namespace kel {

namespace {

constexpr std::string_view kFork = "-+-";
constexpr std::string_view kSingle = "---";
constexpr std::string_view kThrough = "  |  ";
constexpr std::string_view kBranch = "  |-";
constexpr std::string_view kGap = "     ";
constexpr std::string_view kLastBranch = "  `-";

constexpr size_t kLineBytes = DD_MAXDIR;

}  // namespace

// The row is decided from right to left, each node's piece by where the walk came from, and then
// written out from left to right.
std::string_view TreeRowMaker::make(const dirnode* node, int row, const dirnode* highlight) {
  start_ = end_ = std::string::npos;
  pieces_.clear();
  text_.clear();
  if (node == nullptr) return text_;
  try {
    size_t built = 0;
    const dirnode* from = nullptr;
    for (const dirnode* n = node;; from = n, n = n->parent) {
      const size_t length = nameOf(n).size();
      if (length + built + 8 > kLineBytes) {
        text_ = kLineTooLong;
        return text_;
      }
      Piece piece{n, false, {}, false};
      if (from == nullptr || !dirnodeIsExpanded(n)) {
        piece.cell = true;
      } else if (n->size == 1) {
        piece.cell = n->y == row;
        piece.link = piece.cell ? kSingle : kGap;
      } else if (from == n->subdirs.front()) {
        piece.cell = n->y == row;
        piece.link = piece.cell ? kFork : kThrough;
      } else if (from == n->subdirs.back()) {
        piece.link = from->y == row ? kLastBranch : kGap;
      } else {
        piece.link = from->y == row ? kBranch : kThrough;
      }
      piece.plus =
          from != nullptr && from->fold == 1 && piece.link.size() < 5 && !piece.link.empty();
      built += length + (piece.cell ? 2 : 0) + piece.link.size();
      pieces_.push_back(piece);
      if (n->parent == nullptr) break;
    }
    text_.reserve(built + 1);
    // Away from the view root's own row, its blank stands in front as well.
    if (row != 0) text_ += ' ';
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) {
      const std::string_view name = nameOf(it->node);
      if (it->cell) {
        const bool marked = it->node == highlight;
        if (marked) start_ = text_.size();
        text_ += marked ? kHighlightStart : ' ';
        text_ += name;
        if (marked) end_ = text_.size();
        text_ += marked ? kHighlightEnd : ' ';
      } else {
        text_.append(name.size(), ' ');
      }
      text_ += it->link;
      if (it->plus) text_.back() = '+';
    }
  } catch (const std::bad_alloc&) {
    reportAllocError("getTreeLine()");
  }
  return text_;
}

std::string getTreeLine(const dirnode* node, int row, const dirnode* highlight) {
  TreeRowMaker maker;
  return std::string(maker.make(node, row, highlight));
}

TreeLine drawTreeLine(dirnode* tree, int row, const dirnode* highlight, int offset, int columns) {
  TreeLine line;
  dirnode* first = nodeAtRow(tree, row);
  if (first == nullptr || columns - 1 <= 0) return line;
  TreeRowMaker maker;
  const std::string_view full = maker.make(lastOnRow(first), row, highlight);
  const size_t from = offset > 0 ? static_cast<size_t>(offset) : 0;
  const size_t width = static_cast<size_t>(columns - 1);
  bool standout = false;
  for (size_t i = from; i < full.size() && i - from < width; ++i) {
    if (i == maker.highlightStart()) {
      standout = true;
      line.standoutBegin = line.text.size();
      line.text += '<';
    } else if (i == maker.highlightEnd()) {
      line.text += '>';
      if (standout) line.standoutEnd = line.text.size();
      standout = false;
    } else {
      line.text += full[i];
    }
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
