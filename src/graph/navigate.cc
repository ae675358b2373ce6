#include "graph/navigate.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "graph/tree.h"
#include "graph/treeorder.h"
#include "match/wildcard.h"

namespace kel {

namespace {

// nodeAtRow, also telling the depth of the node found. Siblings stand in rows that grow with
// their place in the child list, so the last one that starts at or above the row is found by
// halving the list.
dirnode* nodeAtRowWithDepth(dirnode* node, int row, int& depth) {
  dirnode* n = dirnodeRoot(node);
  depth = 0;
  if (n == nullptr) return nullptr;
  for (;;) {
    if (n->y == row) return n;
    if (n->fold == 1 || n->size == 0) return nullptr;
    const auto& children = n->subdirs;
    auto after = std::partition_point(children.begin(), children.end(),
                                      [row](const dirnode* child) { return child->y <= row; });
    n = after == children.begin() ? children.front() : *std::prev(after);
    ++depth;
  }
}

dirnode* lastOnRowWithDepth(dirnode* node, int& depth) {
  while (dirnodeIsExpanded(node)) {
    node = node->subdirs.front();
    ++depth;
  }
  return node;
}

// nextVisible and prevVisible, keeping `depth` (the node's depth on the way in) up to date.
dirnode* stepForward(dirnode* node, int& depth) {
  if (dirnodeIsExpanded(node)) {
    ++depth;
    return node->subdirs.front();
  }
  if (node->down != nullptr) return node->down;
  int up = 0;
  for (dirnode* a = node->parent; a != nullptr; a = a->parent) {
    ++up;
    if (a->down != nullptr) {
      depth -= up;
      return a->down;
    }
  }
  return node;
}

// The node before one that starts a row (one with an elder sibling) ends the row above: the last
// node in display order of the elder sibling's subtree. So it is found by going down, not by
// looking the row up from the view root.
dirnode* stepBackward(dirnode* node, int& depth) {
  if (node->up != nullptr) {
    dirnode* m = node->up;
    while (dirnodeIsExpanded(m)) {
      m = m->subdirs.back();
      ++depth;
    }
    return m;
  }
  if (node->parent != nullptr) {
    --depth;
    return node->parent;
  }
  return node;
}

// The search rounds: past the last node comes the view root, before the view root the last node.
// `laps` counts the times the round passed that point.
dirnode* nextWithWrap(dirnode* node, int& laps) {
  int depth = 0;
  dirnode* next = stepForward(node, depth);
  if (next != node) return next;
  ++laps;
  return dirnodeRoot(node);
}

dirnode* previousWithWrap(dirnode* node, int& laps) {
  if (node->parent == nullptr) {
    ++laps;
    return lastVisible(node);
  }
  int depth = 0;
  return stepBackward(node, depth);
}

dirnode* searchRound(const SearchPattern& pattern, dirnode* start, bool ignoreCase, bool forward) {
  if (start == nullptr) return nullptr;
  dirnode* a = start;
  int laps = 0;
  do {
    a = forward ? nextWithWrap(a, laps) : previousWithWrap(a, laps);
    if (pattern.fits(a, ignoreCase)) return a;
  } while (a != start && laps < 2);
  return start;
}

dirnode* sameName(dirnode* start, bool ignoreCase, bool forward) {
  if (start == nullptr) return nullptr;
  return searchRound(sameNamePattern(start), start, ignoreCase, forward);
}

// The last row of the view, when nothing has changed since it was laid out.
int lastRowOf(dirnode* node) {
  dirnode* last = lastVisible(node);
  return last != nullptr ? last->y : 0;
}

dirnode* toRow(dirnode* cursor, long long row) {
  if (cursor == nullptr) return nullptr;
  dirnode* target = nodeAtRow(cursor, static_cast<int>(row));
  return target != nullptr ? target : cursor;
}

// moveDown and moveUp: the next sibling, else the nearest node of the same depth in display
// order, else simply the next node.
dirnode* moveToSameDepth(dirnode* cursor, bool forward) {
  if (cursor == nullptr) return nullptr;
  dirnode* sibling = forward ? cursor->down : cursor->up;
  if (sibling != nullptr) return sibling;
  const int depth = dirnodeDepth(cursor);
  int d = depth;
  for (dirnode* a = cursor;;) {
    dirnode* b = forward ? stepForward(a, d) : stepBackward(a, d);
    if (b == a) break;
    if (d == depth) return b;
    a = b;
  }
  return forward ? nextVisible(cursor) : prevVisible(cursor);
}

}  // namespace

SearchPattern::SearchPattern(std::string_view searchText, bool exact) {
  try {
    whole_.reserve(searchText.size() + 2);
    whole_.push_back('*');
    whole_.append(searchText);
    if (!exact) whole_.push_back('*');
    const size_t slash = whole_.rfind('/');
    last_ = slash != std::string::npos ? whole_.substr(slash + 1) : whole_.substr(1);
  } catch (const std::bad_alloc&) {
    reportAllocError("matchesSearch()");
  }
  // A name pattern that begins with a plain character fits only names that begin with it.
  const char c = last_.empty() ? '\0' : last_[0];
  if (c == '\\' && last_.size() > 1) {
    first_ = static_cast<unsigned char>(last_[1]);
  } else if (c != '\0' && c != '*' && c != '?' && c != '[' && c != '\\') {
    first_ = static_cast<unsigned char>(c);
  }
  // A name pattern without wildcards fits only names of as many bytes as it stands for.
  length_ = 0;
  for (size_t i = 0; i < last_.size() && length_ >= 0; ++i) {
    if (last_[i] == '*' || last_[i] == '?' || last_[i] == '[') {
      length_ = -1;
    } else if (last_[i] != '\\') {
      ++length_;
    } else if (i + 1 < last_.size()) {
      ++length_;
      ++i;
    } else {
      length_ = -1;  // a lone "\\" at the end: left to the matcher
    }
  }
  // A text without "/" and without wildcards fits a name that equals it (or begins with it, unless
  // exact), whose path then fits as well: it ends with the name.
  if (searchText.find('/') != std::string_view::npos) return;
  std::string literal;
  for (size_t i = 0; i < searchText.size(); ++i) {
    const char t = searchText[i];
    if (t == '*' || t == '?' || t == '[') return;
    if (t == '\\' && ++i == searchText.size()) return;
    literal.push_back(searchText[i]);
  }
  literal_ = std::move(literal);
  compare_ = true;
  prefix_ = !exact;
  wholeName_ = exact;
  key_ = foldedNameKey(literal_);
}

bool SearchPattern::mayFit(unsigned char first, size_t length, bool ignoreCase) const {
  if (length_ >= 0 && length != static_cast<size_t>(length_)) return false;
  if (first_ < 0) return true;
  return ignoreCase ? foldByte(first) == foldByte(static_cast<unsigned char>(first_))
                    : first == first_;
}

// The name is tried first: it is cheap, and most nodes fail there; most of them already at the
// first byte.
bool SearchPattern::fits(const dirnode* node, bool ignoreCase) const {
  if (!dirnodeHasName(node)) return false;
  // The name as the matcher reads it: up to a NUL byte.
  const std::string_view name = node->name.substr(0, node->name.find('\0'));
  if (!mayFit(name.empty() ? 0 : static_cast<unsigned char>(name[0]), name.size(), ignoreCase))
    return false;
  // The view root's path is "/" whatever its name: that case goes to the matcher.
  if (compare_ && node->parent != nullptr) {
    if (prefix_ ? name.size() < literal_.size() : name.size() != literal_.size()) return false;
    for (size_t i = 0; i < literal_.size(); ++i) {
      const auto a = static_cast<unsigned char>(name[i]);
      const auto b = static_cast<unsigned char>(literal_[i]);
      if (ignoreCase ? foldByte(a) != foldByte(b) : a != b) return false;
    }
    return true;
  }
  name_.assign(name);
  return wildMatch(name_.c_str(), last_.c_str(), ignoreCase) &&
         wildMatch(dirnodePath(node).c_str(), whole_.c_str(), ignoreCase);
}

SearchPattern sameNamePattern(const dirnode* node) {
  std::string pattern;
  // Every wildcard character of the name escaped, so that it fits only itself.
  for (char c : nameOf(node)) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return SearchPattern(pattern, true);
}

dirnode* nodeAtRow(dirnode* node, int row) {
  int depth = 0;
  return nodeAtRowWithDepth(node, row, depth);
}

dirnode* lastOnRow(dirnode* node) {
  int depth = 0;
  return lastOnRowWithDepth(node, depth);
}

dirnode* lastVisible(dirnode* node) {
  dirnode* n = dirnodeRoot(node);
  while (dirnodeIsExpanded(n)) n = n->subdirs.back();
  return n;
}

dirnode* nextVisible(dirnode* node) {
  if (node == nullptr) return nullptr;
  int depth = 0;
  return stepForward(node, depth);
}

dirnode* prevVisible(dirnode* node) {
  if (node == nullptr) return nullptr;
  int depth = 0;
  return stepBackward(node, depth);
}

int dirnodeDepth(const dirnode* node) {
  int depth = 0;
  if (node == nullptr) return 0;
  for (const dirnode* n = node->parent; n != nullptr; n = n->parent) ++depth;
  return depth;
}

dirnode* moveLeft(dirnode* cursor) {
  if (cursor == nullptr || cursor->parent == nullptr) return cursor;
  return cursor->parent;
}

dirnode* moveRight(dirnode* cursor, int& lastRow, TreeOrder* order) {
  if (cursor == nullptr) return nullptr;
  if (cursor->fold == 1 && cursor->size > 0) {
    cursor->fold = 0;
    lastRow = relayoutView(cursor, order);
  }
  return nextVisible(cursor);
}

dirnode* moveDown(dirnode* cursor) { return moveToSameDepth(cursor, true); }
dirnode* moveUp(dirnode* cursor) { return moveToSameDepth(cursor, false); }

dirnode* beginOfRow(dirnode* cursor) {
  if (cursor == nullptr) return nullptr;
  return toRow(cursor, cursor->y);
}

dirnode* endOfRow(dirnode* cursor) { return lastOnRow(cursor); }
dirnode* rootOfView(dirnode* cursor) { return dirnodeRoot(cursor); }
dirnode* lastNode(dirnode* cursor) { return lastVisible(cursor); }

dirnode* pageForward(dirnode* cursor, int height, int lastRow) {
  if (cursor == nullptr) return nullptr;
  return toRow(cursor, std::min<long long>(static_cast<long long>(cursor->y) + height, lastRow));
}

dirnode* pageBackward(dirnode* cursor, int height) {
  if (cursor == nullptr) return nullptr;
  return toRow(cursor, std::max<long long>(static_cast<long long>(cursor->y) - height, 0));
}

dirnode* halfPageDown(dirnode* cursor, int height, int lastRow) {
  return pageForward(cursor, height / 2, lastRow);
}

dirnode* halfPageUp(dirnode* cursor, int height) { return pageBackward(cursor, height / 2); }

bool matchesSearch(std::string_view pattern, const dirnode* node, bool exact, bool ignoreCase) {
  return SearchPattern(pattern, exact).fits(node, ignoreCase);
}

dirnode* searchForward(std::string_view pattern, dirnode* start, bool ignoreCase) {
  return searchRound(SearchPattern(pattern, false), start, ignoreCase, true);
}

dirnode* searchBackward(std::string_view pattern, dirnode* start, bool ignoreCase) {
  return searchRound(SearchPattern(pattern, false), start, ignoreCase, false);
}

dirnode* sameNameForward(dirnode* start, bool ignoreCase) {
  return sameName(start, ignoreCase, true);
}

dirnode* sameNameBackward(dirnode* start, bool ignoreCase) {
  return sameName(start, ignoreCase, false);
}

int relayoutView(dirnode* node, TreeOrder* order) {
  dirnode* root = dirnodeRoot(node);
  if (root == nullptr) return 0;
  if (order != nullptr) {
    if (const std::optional<int> last = order->layout(root)) return *last;
  }
  layoutTree(root);
  return lastRowOf(root);
}

int foldNode(dirnode* cursor, TreeOrder* order) {
  if (cursor == nullptr || cursor->size < 1) return lastRowOf(cursor);
  cursor->fold = 1;
  return relayoutView(cursor, order);
}

int unfoldNode(dirnode* cursor, TreeOrder* order) {
  if (cursor == nullptr || cursor->size < 1) return lastRowOf(cursor);
  cursor->fold = 0;
  return relayoutView(cursor, order);
}

int foldChildren(dirnode* p, TreeOrder* order) {
  if (!dirnodeIsExpanded(p)) return lastRowOf(p);
  for (dirnode* child : p->subdirs)
    if (child->size > 0) child->fold = 1;
  return relayoutView(p, order);
}

int foldSubdirLevel(dirnode* cursor, TreeOrder* order) { return foldChildren(cursor, order); }

int foldCurrentLevel(dirnode* cursor, TreeOrder* order) {
  if (cursor == nullptr || cursor->parent == nullptr) return lastRowOf(cursor);
  return foldChildren(cursor->parent, order);
}

// A pre-order walk of the whole subtree, hidden parts included, along the links.
void setFoldRecursive(dirnode* node, int fold) {
  if (node == nullptr) return;
  for (dirnode* n = node;;) {
    if (n->size > 0) {
      n->fold = fold;
      n = n->subdirs.front();
      continue;
    }
    while (n != node && n->down == nullptr) n = n->parent;
    if (n == node) return;
    n = n->down;
  }
}

int foldSubtree(dirnode* t, int fold, TreeOrder* order) {
  if (t == nullptr) return 0;
  // Unfolding the whole view: one walk unfolds and lays out.
  if (fold == 0 && t->parent == nullptr) {
    if (order != nullptr) {
      if (const std::optional<int> last = order->unfoldAndLayout(t)) return *last;
    }
    return unfoldAndLayout(t);
  }
  if (order == nullptr || !order->setFoldBelow(t, fold))
    for (dirnode* child : t->subdirs) setFoldRecursive(child, fold);
  t->fold = 0;
  return relayoutView(t, order);
}

int foldCurrentAndSubLevels(dirnode* cursor, TreeOrder* order) {
  if (cursor == nullptr) return 0;
  return foldSubtree(cursor->parent != nullptr ? cursor->parent : cursor, 1, order);
}

int unfoldCurrentAndSubLevels(dirnode* cursor, TreeOrder* order) {
  if (cursor == nullptr) return 0;
  return foldSubtree(cursor->parent != nullptr ? cursor->parent : cursor, 0, order);
}

int unfoldAll(dirnode* cursor, TreeOrder* order) {
  return foldSubtree(dirnodeRoot(cursor), 0, order);
}

int zoomIn(dirnode* cursor, dirnode* zoomStack, dirtree& memory, TreeOrder* order) {
  if (cursor == nullptr || cursor->parent == nullptr || zoomStack == nullptr)
    return lastRowOf(cursor);
  dirnode* entry = dirnodeNew(memory, cursor->parent, cursor->up, cursor->down);
  try {
    entry->name = memory.keep(dirnodePath(cursor));
  } catch (const std::bad_alloc&) {
    reportAllocError("textNew(text)");
  }
  addToDirnode(entry, zoomStack);
  if (order != nullptr) order->noteViewRoot(cursor);
  cursor->parent = nullptr;
  cursor->up = nullptr;
  cursor->down = nullptr;
  cursor->x = 0;
  cursor->y = 0;
  return relayoutView(cursor, order);
}

int zoomOut(dirnode* cursor, dirnode* zoomStack, TreeOrder* order) {
  if (cursor == nullptr || isEmptyDirnode(zoomStack)) return lastRowOf(cursor);
  dirnode* root = dirnodeRoot(cursor);
  const dirnode* entry = getElementAtDirnode(zoomStack->size - 1, zoomStack);
  removeElementAtDirnode(zoomStack->size - 1, zoomStack, false, false);
  root->parent = entry->parent;
  root->up = entry->up;
  root->down = entry->down;
  dirnode* top = dirnodeRoot(root);
  top->x = 0;
  top->y = 0;
  return relayoutView(top, order);
}

}  // namespace kel
