#include "graph/tree.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace kel {

namespace {

// The components of a path one by one, as strtok on "/" yields them.
class Components {
 public:
  explicit Components(std::string_view path) : rest_(path.substr(0, path.find('\0'))) {}
  bool next(std::string_view& component) {
    const size_t start = rest_.find_first_not_of('/');
    if (start == std::string_view::npos) return false;
    const size_t end = rest_.find('/', start);
    component = rest_.substr(start, end - start);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end);
    return true;
  }

 private:
  std::string_view rest_;
};

// A new child named `name` below `parent`, placed last; with `link` it is tied to its elder
// sibling.
dirnode* appendChild(dirnode* parent, std::string_view name, bool link) {
  dirnode* elder = link && parent->size > 0 ? parent->subdirs.back().get() : nullptr;
  auto child = dirnodeNew(parent, elder, nullptr);
  try {
    child->name.emplace(name);
  } catch (const std::bad_alloc&) {
    reportAllocError("textNew(text)");
  }
  dirnode* made = child.get();
  addToDirnode(std::move(child), parent);
  if (elder != nullptr) elder->down = made;
  return made;
}

dirnode* childNamed(const dirnode* node, std::string_view name) {
  for (const auto& child : node->subdirs)
    if (child && nameOf(child.get()) == name) return child.get();
  return nullptr;
}

// addPathToTree, with lookups through `index` when one is given: it must then hold every node
// below root.
void insertPath(std::string_view path, dirnode* root, ChildIndex* index) {
  Components components(path);
  std::string_view component;
  dirnode* node = root;
  while (components.next(component)) {
    dirnode* next = nullptr;
    if (dirnodeIsExpanded(node))
      next = index != nullptr ? index->find(node, component).node : childNamed(node, component);
    if (next == nullptr) {
      next = appendChild(node, component, true);
      if (index != nullptr) index->add(next);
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
  size_t slot;
  const dirnode* node;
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

std::unique_ptr<dirnode> newTreeRoot() {
  auto root = dirnodeNew(nullptr, nullptr, nullptr);
  root->name.emplace("/");
  return root;
}

void addPathToTree(std::string_view path, dirnode* root) {
  if (root != nullptr) insertPath(path, root, nullptr);
}

void fillTreeFromNameset(nameset* set, dirnode* root) {
  if (set == nullptr || root == nullptr) return;
  sortNameset(set);
  // The index knows only the nodes made here, so it serves only a tree that starts empty.
  ChildIndex index;
  ChildIndex* fast = root->size == 0 ? &index : nullptr;
  for (const auto& slot : set->array)
    if (slot) insertPath(*slot, root, fast);
}

TreeBuilder::TreeBuilder() : root_(newTreeRoot()) {}

// The order of children is decided in finish(); here each path only finds or makes its nodes and
// leaves its marks. Consecutive paths mostly share their upper part, which is taken from the
// previous path without a lookup.
void TreeBuilder::add(std::string_view path) {
  path = path.substr(0, path.find('\0'));
  const bool absolute = !path.empty() && path[0] == '/';
  const uint8_t reach = absolute ? kReachAbsolute : kReachRelative;
  Components components(path);
  std::string_view component;
  size_t depth = 0;
  bool onLast = true;
  dirnode* node = root_.get();
  uint32_t id = ChildIndex::kNone;
  try {
    while (components.next(component)) {
      ChildIndex::Hit hit;
      if (onLast && depth < last_.size() && nameOf(last_[depth].node) == component) {
        hit = last_[depth];
      } else {
        onLast = false;
        last_.resize(depth);
        hit = index_.find(node, component);
        if (hit.node == nullptr) {
          hit = index_.add(appendChild(node, component, false));
          marks_.push_back(0);
        }
        last_.push_back(hit);
      }
      marks_[hit.id] |= reach;
      node = hit.node;
      id = hit.id;
      ++depth;
    }
  } catch (const std::bad_alloc&) {
    reportAllocError("addToDirnode()");
  }
  if (id != ChildIndex::kNone && path.back() != '/')
    marks_[id] |= absolute ? kEndAbsolute : kEndRelative;
}

// Every child list is put in the order in which fillTreeFromNameset would have met the children:
// the order of the smallest path through each.
std::unique_ptr<dirnode> TreeBuilder::finish() {
  try {
    std::vector<std::pair<dirnode*, unsigned char>> work{{root_.get(), 0}};
    std::vector<OrderKey> keys;
    std::vector<std::unique_ptr<dirnode>> ordered;
    while (!work.empty()) {
      auto [node, first] = work.back();
      work.pop_back();
      const bool top = node == root_.get();
      if (node->size > 1) {
        keys.clear();
        for (size_t i = 0; i < node->subdirs.size(); ++i) {
          const dirnode* child = node->subdirs[i].get();
          const std::string_view name = nameOf(child);
          const uint32_t id = index_.find(node, name).id;
          keys.push_back({i, child, marks_[id], top ? static_cast<unsigned char>(name[0]) : first});
        }
        std::sort(keys.begin(), keys.end(), comesFirst);
        ordered.clear();
        for (const OrderKey& k : keys) ordered.push_back(std::move(node->subdirs[k.slot]));
        node->subdirs.swap(ordered);
      }
      dirnode* elder = nullptr;
      for (const auto& child : node->subdirs) {
        child->up = elder;
        if (elder != nullptr) elder->down = child.get();
        elder = child.get();
        if (child->size > 0)
          work.emplace_back(child.get(),
                            top ? static_cast<unsigned char>(nameOf(child.get())[0]) : first);
      }
    }
  } catch (const std::bad_alloc&) {
    reportAllocError("addToDirnode()");
  }
  last_.clear();
  return std::move(root_);
}

void layoutTree(dirnode* node) {
  if (!dirnodeIsExpanded(node)) return;
  try {
    // A pre-order walk: when a child is reached, `row` holds the last row used so far, which is
    // the last row of its elder sibling's subtree.
    int32_t row = node->y;
    std::vector<std::pair<dirnode*, size_t>> work{{node, 0}};
    while (!work.empty()) {
      auto& [parent, next] = work.back();
      if (next == parent->subdirs.size()) {
        work.pop_back();
        continue;
      }
      dirnode* child = parent->subdirs[next++].get();
      const dirnode* p = parent;
      child->x = p->x + static_cast<int32_t>(nameOf(p).size()) + 5;
      child->y = child == p->subdirs.front().get() ? p->y : row + 1;
      row = child->y;
      if (dirnodeIsExpanded(child)) work.emplace_back(child, 0);
    }
  } catch (const std::bad_alloc&) {
    reportAllocError("layoutTree()");
  }
}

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
