#include "graph/treeorder.h"

#include <algorithm>
#include <limits>
#include <new>

#include "graph/navigate.h"

namespace kel {

namespace {

// The name up to its first NUL byte; names are short, so a plain loop beats a call to memchr.
std::string_view upToNul(std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i)
    if (name[i] == '\0') return name.substr(0, i);
  return name;
}

// Columns grow by each ancestor's width; in unsigned arithmetic, so that a tree too wide for the
// column type wraps as the links' walk would, without undefined behaviour.
int32_t addColumns(int32_t x, int64_t more) {
  return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(more));
}

// The walks know which nodes come next long before they reach them: they ask for the node so
// many places ahead, so that its memory is on its way while the nodes before it are handled.
constexpr uint32_t kAhead = 12;

// So many view roots are remembered; more drop the oldest.
constexpr size_t kRootsKept = 64;

}  // namespace

VisibleNode visibleNodeFor(dirnode* node, int32_t depth) {
  const std::string_view name = upToNul(node->name);
  const auto first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
  const auto length = static_cast<uint16_t>(std::min<size_t>(name.size(), kLongName));
  return {node, depth, foldedNameKey(name), length, static_cast<unsigned char>(first)};
}

TreeOrder::TreeOrder(dirnode* root) {
  if (root == nullptr) return;
  try {
    // A pre-order walk over the child arrays; each node's parent index kept for the subtree
    // sizes, which are summed from the end.
    std::vector<uint32_t> parents;
    std::vector<std::pair<dirnode*, uint32_t>> work{{root, 0}};
    while (!work.empty()) {
      auto [n, parent] = work.back();
      work.pop_back();
      if (nodes_.size() >= std::numeric_limits<uint32_t>::max() - 1) {
        nodes_.clear();  // beyond what the indexes hold: every walk goes along the links
        break;
      }
      const auto at = static_cast<uint32_t>(nodes_.size());
      const int32_t depth = n == root ? 0 : nodes_[parent].depth + 1;
      nodes_.push_back(visibleNodeFor(n, depth));
      parents.push_back(parent);
      x_.push_back(
          n == root ? 0
                    : addColumns(x_[parent], int64_t{shownWidth(nodes_[parent].node->name)} + 5));
      for (auto it = n->subdirs.rbegin(); it != n->subdirs.rend(); ++it)
        if (*it != nullptr) work.emplace_back(*it, at);
    }
    const auto count = static_cast<uint32_t>(nodes_.size());
    std::vector<uint32_t> sizes(count, 1);
    for (uint32_t i = count; i-- > 1;) sizes[parents[i]] += sizes[i];
    end_.resize(count);
    for (uint32_t i = 0; i < count; ++i) end_[i] = i + sizes[i];
    if (count == 0) x_.clear();
  } catch (const std::bad_alloc&) {
    reportAllocError("TreeOrder()");
  }
}

std::optional<uint32_t> TreeOrder::indexOfViewRoot(const dirnode* root) {
  if (nodes_.empty()) return std::nullopt;
  if (nodes_[0].node == root) return 0;
  for (const auto& [node, at] : roots_)
    if (node == root) return at;
  // A root not met through a zoom: looked for among all.
  for (uint32_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].node != root) continue;
    if (roots_.size() >= kRootsKept) roots_.erase(roots_.begin());
    roots_.emplace_back(root, i);
    return i;
  }
  return std::nullopt;
}

// Down from the view root: a child's subtree starts where its elder sibling's ends.
std::optional<uint32_t> TreeOrder::indexOf(const dirnode* node) {
  if (node == nullptr || nodes_.empty()) return std::nullopt;
  path_.clear();
  const dirnode* top = node;
  for (; top->parent != nullptr; top = top->parent) path_.push_back(top);
  std::optional<uint32_t> at = indexOfViewRoot(top);
  if (!at) return std::nullopt;
  for (auto step = path_.rbegin(); step != path_.rend(); ++step) {
    const uint32_t p = *at;
    const dirnode* parent = nodes_[p].node;
    uint32_t i = p + 1;
    bool found = false;
    for (const dirnode* child : parent->subdirs) {
      if (child == nullptr) continue;
      if (i >= end_[p] || nodes_[i].node != child) return std::nullopt;
      if (child == *step) {
        found = true;
        break;
      }
      i = end_[i];
    }
    if (!found) return std::nullopt;
    at = i;
  }
  return at;
}

void TreeOrder::noteViewRoot(const dirnode* node) {
  const std::optional<uint32_t> at = indexOf(node);
  if (!at || *at == 0) return;
  for (const auto& [n, i] : roots_)
    if (n == node) return;
  if (roots_.size() >= kRootsKept) roots_.erase(roots_.begin());
  roots_.emplace_back(node, *at);
}

// A node's first child stands on its row; every node without a visible child ends a row.
int TreeOrder::layOut(uint32_t r, bool unfold) {
  dirnode* root = nodes_[r].node;
  if (unfold && hasChildren(r)) root->fold = 0;
  if (!hasChildren(r) || root->fold == 1) return root->y;
  const int32_t base = root->x;
  const int32_t from = x_[r];
  int32_t row = root->y;
  const uint32_t stop = end_[r];
  for (uint32_t i = r + 1; i < stop;) {
    if (i + kAhead < stop) __builtin_prefetch(nodes_[i + kAhead].node, 1);
    dirnode* n = nodes_[i].node;
    // Written only when changed: a node's memory that was only read need not go back.
    const int32_t x = addColumns(base, int64_t{x_[i]} - from);
    if (n->x != x || n->y != row) {
      n->x = x;
      n->y = row;
    }
    if (hasChildren(i)) {
      if (unfold && n->fold != 0) n->fold = 0;
      if (n->fold != 1) {
        ++i;
        continue;
      }
    }
    ++row;
    i = end_[i];
  }
  return row - 1;
}

std::optional<int> TreeOrder::layout(dirnode* root) {
  const std::optional<uint32_t> r = indexOf(root);
  if (!r || root->parent != nullptr) return std::nullopt;
  return layOut(*r, false);
}

std::optional<int> TreeOrder::unfoldAndLayout(dirnode* root) {
  const std::optional<uint32_t> r = indexOf(root);
  if (!r || root->parent != nullptr) return std::nullopt;
  return layOut(*r, true);
}

bool TreeOrder::setFoldBelow(const dirnode* node, int fold) {
  const std::optional<uint32_t> r = indexOf(node);
  if (!r) return false;
  const uint32_t stop = end_[*r];
  for (uint32_t i = *r + 1; i < stop; ++i) {
    if (i + kAhead < stop && hasChildren(i + kAhead))
      __builtin_prefetch(nodes_[i + kAhead].node, 1);
    if (hasChildren(i)) nodes_[i].node->fold = fold;
  }
  return true;
}

// Runs of visible nodes are copied whole: a run ends at a folded node, whose subtree is passed.
bool TreeOrder::appendVisible(const dirnode* root, std::vector<VisibleNode>& out) {
  const std::optional<uint32_t> r = indexOf(root);
  if (!r) return false;
  try {
    const uint32_t stop = end_[*r];
    for (uint32_t i = *r; i < stop;) {
      uint32_t j = i;
      for (; j < stop; ++j) {
        if (j + kAhead < stop && hasChildren(j + kAhead))
          __builtin_prefetch(nodes_[j + kAhead].node);
        if (hasChildren(j) && nodes_[j].node->fold == 1) break;
      }
      const uint32_t last = std::min(j + 1, stop);
      out.insert(out.end(), nodes_.begin() + i, nodes_.begin() + last);
      i = j < stop ? end_[j] : stop;
    }
  } catch (const std::bad_alloc&) {
    reportAllocError("TreeOrder::appendVisible()");
  }
  return true;
}

}  // namespace kel
