#include "graph/tree.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace kel {

namespace {

// The components of a path one by one, as strtok on "/" yields them; the path ends at its first
// NUL byte.
class Components {
 public:
  explicit Components(std::string_view path)
      : begin_(path.data()), p_(begin_), end_(begin_ + path.size()) {}
  bool next(std::string_view& component) {
    while (p_ < end_ && *p_ == '/') ++p_;
    if (p_ < end_ && *p_ == '\0') end_ = p_;
    if (p_ == end_) return false;
    const char* start = p_;
    while (p_ < end_ && *p_ != '/' && *p_ != '\0') ++p_;
    component = std::string_view(start, static_cast<size_t>(p_ - start));
    return true;
  }
  // Once next() has said there is no more: whether the path ended with "/".
  bool endedWithSlash() const { return end_ > begin_ && end_[-1] == '/'; }

 private:
  const char* begin_;
  const char* p_;
  const char* end_;
};

// A new child named `name` below `parent`, placed last; with `link` it is tied to its elder
// sibling.
dirnode* appendChild(dirtree& tree, dirnode* parent, std::string_view name, bool link) {
  dirnode* elder = link && parent->size > 0 ? parent->subdirs.back() : nullptr;
  dirnode* child = dirnodeNew(tree, parent, elder, nullptr);
  try {
    child->name = tree.keep(name);
  } catch (const std::bad_alloc&) {
    reportAllocError("textNew(text)");
  }
  addToDirnode(child, parent);
  if (elder != nullptr) elder->down = child;
  return child;
}

dirnode* childNamed(const dirnode* node, std::string_view name) {
  for (dirnode* child : node->subdirs)
    if (child != nullptr && child->name == name) return child;
  return nullptr;
}

// Short child lists are searched in place, which is cheaper than a look into a large index; the
// children of a node with more than this many go into the index.
constexpr int32_t kScanLimit = 16;

// The first child of node named `name`, looked up in the index when node has many children.
dirnode* findChild(const dirnode* node, std::string_view name, const ChildIndex& index) {
  return node->size <= kScanLimit ? childNamed(node, name) : index.find(node, name);
}

// Keeps the index in step with a child just appended to node.
void noteChild(const dirnode* node, dirnode* child, ChildIndex& index) {
  if (node->size == kScanLimit + 1) {
    for (dirnode* c : node->subdirs) index.add(c);
  } else if (node->size > kScanLimit + 1) {
    index.add(child);
  }
}

// addPathToTree, with lookups through `index` when one is given: every node below root must then
// have been made through this routine with the same index.
void insertPath(std::string_view path, dirnode* root, dirtree& tree, ChildIndex* index) {
  Components components(path);
  std::string_view component;
  dirnode* node = root;
  while (components.next(component)) {
    dirnode* next = nullptr;
    if (dirnodeIsExpanded(node))
      next = index != nullptr ? findChild(node, component, *index) : childNamed(node, component);
    if (next == nullptr) {
      next = appendChild(tree, node, component, true);
      if (index != nullptr) noteChild(node, next, *index);
    }
    node = next;
  }
}

// How the paths through a node reach it: with a leading "/" or without, and whether one of each
// kind ends exactly there (without a trailing "/").
constexpr uint8_t kReachAbsolute = 1;
constexpr uint8_t kReachRelative = 2;
constexpr uint8_t kEndAbsolute = 4;
constexpr uint8_t kEndRelative = 8;

// A child to be put in order: where it stands and how paths pass through it. `first` is the first
// byte of the path's top component, where a path without a leading "/" begins.
struct OrderKey {
  dirnode* node;
  uint8_t marks;
  unsigned char first;
};

// Whether the smallest path through the node (in byte order) has a leading "/".
bool smallestIsAbsolute(const OrderKey& k) {
  const bool slashFirst = '/' < k.first;
  if (slashFirst) return (k.marks & kReachAbsolute) != 0;
  return (k.marks & kReachRelative) == 0;
}

// Whether the smallest path through a comes before the smallest path through b, two children of
// one node. Paths in stored form are the components joined by "/", after a "/" for an absolute
// path, so the two paths differ first either in the leading "/", or in the names, or, when one
// name begins the other, in what follows the shorter name: the end of the path, or a "/".
bool comesFirst(const OrderKey& a, const OrderKey& b) {
  const bool absA = smallestIsAbsolute(a);
  const bool absB = smallestIsAbsolute(b);
  if (absA != absB) {
    const unsigned char relativeFirst = absA ? b.first : a.first;
    return absA == ('/' < relativeFirst);
  }
  const std::string_view x = nameOf(a.node);
  const std::string_view y = nameOf(b.node);
  const size_t n = std::min(x.size(), y.size());
  const int c = std::memcmp(x.data(), y.data(), n);
  if (c != 0) return c < 0;
  if (x.size() == y.size()) return false;
  const uint8_t ends = absA ? kEndAbsolute : kEndRelative;
  if (x.size() < y.size()) return (a.marks & ends) != 0 || '/' < static_cast<unsigned char>(y[n]);
  return !((b.marks & ends) != 0 || '/' < static_cast<unsigned char>(x[n]));
}

}  // namespace

dirnode* newTreeRoot(dirtree& tree) {
  dirnode* root = dirnodeNew(tree, nullptr, nullptr, nullptr);
  root->name = "/";
  return root;
}

void addPathToTree(std::string_view path, dirnode* root, dirtree& tree) {
  if (root != nullptr) insertPath(path, root, tree, nullptr);
}

void fillTreeFromNameset(nameset* set, dirnode* root, dirtree& tree) {
  if (set == nullptr || root == nullptr) return;
  sortNameset(set);
  // The index knows only the nodes made here, so it serves only a tree that starts empty.
  ChildIndex index;
  ChildIndex* fast = root->size == 0 ? &index : nullptr;
  for (const auto& slot : set->array)
    if (slot) insertPath(*slot, root, tree, fast);
}

TreeBuilder::TreeBuilder(dirtree& tree) : tree_(tree), root_(newTreeRoot(tree)) {}

// One bit of a 32-bit filter of names: a node whose filter lacks a name's bit has no child of
// that name.
uint32_t filterBit(std::string_view name) {
  const auto at = [&name](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(name[i]));
  };
  const uint32_t h = static_cast<uint32_t>(name.size()) * 5 + at(0) + at(name.size() / 2) * 3 +
                     at(name.size() - 1) * 7;
  return uint32_t{1} << ((h ^ (h >> 5)) & 31);
}

// The order of children is decided in finish(); here each path only finds or makes its nodes and
// leaves its marks. Until finish(), a node holds its marks in `y` and a filter of its children's
// names in `x`. The components that a path shares with the previous one, byte for byte, are that
// path's nodes, found without a lookup and already marked.
void TreeBuilder::add(std::string_view path) {
  path = path.substr(0, path.find('\0'));
  const bool absolute = !path.empty() && path[0] == '/';
  const int32_t reach = absolute ? kReachAbsolute : kReachRelative;
  const size_t limit = std::min(path.size(), previous_.size());
  size_t shared = 0;
  while (shared < limit && path[shared] == previous_[shared]) ++shared;
  size_t depth = 0;
  while (depth < ends_.size() && ends_[depth] <= shared &&
         (ends_[depth] == path.size() || path[ends_[depth]] == '/'))
    ++depth;
  last_.resize(depth);
  ends_.resize(depth);
  dirnode* node = depth > 0 ? last_.back() : root_;
  const size_t start = depth > 0 ? ends_.back() : 0;
  Components components(path.substr(start));
  std::string_view component;
  try {
    while (components.next(component)) {
      const uint32_t bit = filterBit(component);
      const bool maybe = (static_cast<uint32_t>(node->x) & bit) != 0;
      dirnode* next = maybe ? findChild(node, component, index_) : nullptr;
      if (next == nullptr) {
        next = appendChild(tree_, node, component, false);
        noteChild(node, next, index_);
        node->x = static_cast<int32_t>(static_cast<uint32_t>(node->x) | bit);
      }
      next->y |= reach;
      last_.push_back(next);
      ends_.push_back(static_cast<size_t>(component.data() + component.size() - path.data()));
      node = next;
    }
    previous_.assign(path);
  } catch (const std::bad_alloc&) {
    reportAllocError("addToDirnode()");
  }
  if (!last_.empty() && !components.endedWithSlash())
    node->y |= absolute ? kEndAbsolute : kEndRelative;
}

// Every child list is put in the order in which fillTreeFromNameset would have met the children:
// the order of the smallest path through each. The same walk, in display order, lays the tree out
// as layoutTree does.
dirnode* TreeBuilder::finish(bool inDisplayOrder) {
  struct Visit {
    dirnode* node;
    unsigned char first;  // the first byte of the node's top component
    bool eldest;          // the first child of its parent
    dirnode* parentCopy;  // with inDisplayOrder: where the node's copy goes
  };
  root_->x = 0;  // the filter has served
  dirtree copies;
  dirnode* rootCopy = nullptr;
  try {
    std::vector<Visit> work{{root_, 0, true, nullptr}};
    std::vector<OrderKey> keys;
    int32_t row = 0;
    while (!work.empty()) {
      const Visit visit = work.back();
      work.pop_back();
      dirnode* node = visit.node;
      if (node != root_) {
        const dirnode* parent = node->parent;
        node->x = parent->x + shownWidth(parent->name) + 5;
        node->y = visit.eldest ? parent->y : row + 1;
        row = node->y;
      }
      dirnode* copy = nullptr;
      if (inDisplayOrder) {
        copy = copies.newNode();
        copy->name = node == root_ ? node->name : copies.keep(node->name);
        copy->x = node->x;
        copy->y = node->y;
        copy->fold = node->fold;
        copy->parent = visit.parentCopy;
        if (dirnode* parent = visit.parentCopy) {
          dirnode* elder = parent->subdirs.empty() ? nullptr : parent->subdirs.back();
          copy->up = elder;
          if (elder != nullptr) elder->down = copy;
          addToDirnode(copy, parent);
        } else {
          rootCopy = copy;
        }
        copy->subdirs.reserve(node->subdirs.size());
      }
      if (node->size == 0) continue;
      const bool top = node == root_;
      if (node->size > 1) {
        keys.clear();
        for (dirnode* child : node->subdirs)
          keys.push_back({child, static_cast<uint8_t>(child->y),
                          top ? static_cast<unsigned char>(child->name[0]) : visit.first});
        std::sort(keys.begin(), keys.end(), comesFirst);
        for (size_t i = 0; i < keys.size(); ++i) node->subdirs[i] = keys[i].node;
      }
      dirnode* elder = nullptr;
      for (dirnode* child : node->subdirs) {
        child->up = elder;
        if (elder != nullptr) elder->down = child;
        elder = child;
      }
      for (auto it = node->subdirs.rbegin(); it != node->subdirs.rend(); ++it) {
        dirnode* child = *it;
        work.push_back({child, top ? static_cast<unsigned char>(child->name[0]) : visit.first,
                        child == node->subdirs.front(), copy});
      }
    }
  } catch (const std::bad_alloc&) {
    reportAllocError("addToDirnode()");
  }
  last_.clear();
  if (inDisplayOrder) {
    // The first nodes go with `copies`.
    index_ = ChildIndex();
    tree_.swap(copies);
    root_ = rootCopy;
  }
  return root_;
}

namespace {

// A pre-order walk along the links, without a stack: first children down, then the next sibling,
// climbing back up where a subtree ends. When a node is reached, `row` holds the last row used so
// far, which is the last row of its elder sibling's subtree. Siblings share their column, so a
// name's width is taken once, for its first child. With `unfold`, every node met is unfolded on
// the way. Returns the last row used.
int32_t layOut(dirnode* node, bool unfold) {
  if (unfold && node->size > 0) node->fold = 0;
  if (!dirnodeIsExpanded(node)) return node->y;
  int32_t row = node->y;
  dirnode* n = node;
  for (;;) {
    if (unfold && n->size > 0) n->fold = 0;
    if (dirnodeIsExpanded(n)) {
      dirnode* child = n->subdirs.front();
      child->x = n->x + shownWidth(n->name) + 5;
      child->y = n->y;
      n = child;
      continue;
    }
    row = n->y;
    while (n != node && n->down == nullptr) n = n->parent;
    if (n == node) return row;
    dirnode* next = n->down;
    next->x = n->x;
    next->y = row + 1;
    n = next;
  }
}

}  // namespace

void layoutTree(dirnode* node) {
  if (node != nullptr) layOut(node, false);
}

int unfoldAndLayout(dirnode* node) { return node != nullptr ? layOut(node, true) : 0; }

dirnode* findPathInTree(std::string_view path, dirnode* tree) {
  dirnode* node = dirnodeRoot(tree);
  if (node == nullptr) return nullptr;
  Components components(path);
  std::string_view component;
  while (components.next(component)) {
    dirnode* next = dirnodeIsExpanded(node) ? childNamed(node, component) : nullptr;
    if (next == nullptr) return node;
    node = next;
  }
  return node;
}

std::string dirnodePath(const dirnode* node) {
  if (node == nullptr || node->parent == nullptr) return "/";
  std::vector<const dirnode*> chain;
  size_t length = 0;
  for (const dirnode* n = node; n->parent != nullptr; n = n->parent) {
    chain.push_back(n);
    length += 1 + nameOf(n).size();
  }
  std::string path;
  path.reserve(length);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path += '/';
    path += nameOf(*it);
  }
  return path;
}

std::string zoomStackPath(const dirnode* stack) {
  std::string path;
  for (int i = 0; i < getSizeOfDirnode(stack); ++i) {
    if (i > 0) path += '/';
    const std::string_view name = nameOf(getElementAtDirnode(i, stack));
    if (path.size() + name.size() < static_cast<size_t>(DD_MAXDIR)) path += name;
  }
  return path;
}

}  // namespace kel
