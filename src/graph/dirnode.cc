/*
 * Implements the node operations over arena memory: nodes and name copies are placed in the tree's
 * monotonic buffer and are never released one by one. Every change to a child array goes through
 * syncSize, so `size` matches `subdirs`. The bounds checks and getters read `size`, not the
 * vector. Walks over whole subtrees use an explicit work list instead of recursion.
 */
#include "graph/dirnode.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/glyphs.h"

namespace kel {

namespace {

// Every operation that changes subdirs ends here; a stale size would let the bounds checks below
// pass for slots that do not exist.
void syncSize(dirnode* node) { node->size = static_cast<int32_t>(node->subdirs.size()); }

}  // namespace

dirnode* dirtree::newNode() {
  void* place = arena_->allocate(sizeof(dirnode), alignof(dirnode));
  // Placement new in arena memory: the destructor is never run, and the memory comes back only
  // when the arena goes.
  return new (place) dirnode(arena_.get());
}

std::string_view dirtree::keep(std::string_view name) {
  // A null-data view stays unset, so dirnodeHasName keeps answering false for a copy of an unset
  // name.
  if (name.data() == nullptr) return {};
  // One byte more for a terminating zero; alignment 1 since only chars are stored.
  char* place = static_cast<char*>(arena_->allocate(name.size() + 1, 1));
  std::memcpy(place, name.data(), name.size());
  place[name.size()] = '\0';
  return {place, name.size()};
}

dirnode* dirnodeNew(dirtree& tree, dirnode* parent, dirnode* up, dirnode* down) {
  try {
    dirnode* node = tree.newNode();
    node->parent = parent;
    node->up = up;
    node->down = down;
    return node;
  } catch (const std::bad_alloc&) {
    reportAllocError("dirnodeNew()");
  }
}

void freeDirnode(dirnode* node, bool deep) {
  if (node == nullptr) return;
  try {
    std::vector<dirnode*> work;
    // The children are taken before the array is cleared; without deep, only the node's own array
    // is emptied and its children keep theirs.
    if (deep) work.assign(node->subdirs.begin(), node->subdirs.end());
    node->subdirs.clear();
    syncSize(node);
    while (!work.empty()) {
      dirnode* n = work.back();
      work.pop_back();
      // Null slots are skipped; each popped node hands its children to the list before its array
      // is cleared, so depth costs heap memory, not call stack.
      if (n == nullptr) continue;
      work.insert(work.end(), n->subdirs.begin(), n->subdirs.end());
      n->subdirs.clear();
      syncSize(n);
    }
  } catch (const std::bad_alloc&) {
    reportAllocError("freeDirnode(d, deep)");
  }
}

dirnode* copyDirnode(dirtree& tree, const dirnode* node, bool deep) {
  if (node == nullptr) return nullptr;
  try {
    auto copyFields = [&tree, deep](const dirnode* from) {
      dirnode* to = tree.newNode();
      // With deep, the name is copied into `tree`, so it lives as long as the copy; otherwise the
      // view still points at the source's text.
      to->name = deep ? tree.keep(from->name) : from->name;
      to->x = from->x;
      to->y = from->y;
      to->parent = from->parent;
      to->up = from->up;
      to->down = from->down;
      to->fold = from->fold;
      return to;
    };
    dirnode* top = copyFields(node);
    if (!deep) {
      top->subdirs.assign(node->subdirs.begin(), node->subdirs.end());
      syncSize(top);
      return top;
    }
    // Each pair holds a source node and its copy; popping one fills the copy's array slot by slot,
    // with null slots staying null and not queued.
    std::vector<std::pair<const dirnode*, dirnode*>> work{{node, top}};
    while (!work.empty()) {
      auto [from, to] = work.back();
      work.pop_back();
      to->subdirs.reserve(from->subdirs.size());
      for (const dirnode* child : from->subdirs) {
        dirnode* copy = child != nullptr ? copyFields(child) : nullptr;
        if (copy != nullptr) work.emplace_back(child, copy);
        to->subdirs.push_back(copy);
      }
      syncSize(to);
    }
    return top;
  } catch (const std::bad_alloc&) {
    reportAllocError("copyDirnode()");
  }
}

void setSizeOfDirnode(dirnode* node, int n) {
  if (node == nullptr) return;
  try {
    // n = -3 gives an empty array; growing from 2 to 4 slots adds two null slots.
    node->subdirs.resize(n > 0 ? static_cast<size_t>(n) : 0);
    syncSize(node);
  } catch (const std::bad_alloc&) {
    reportAllocError("setSizeOfDirnode(d, size)");
  }
}

void addToDirnode(dirnode* child, dirnode* node) {
  if (node == nullptr) return;
  try {
    node->subdirs.push_back(child);
    syncSize(node);
  } catch (const std::bad_alloc&) {
    reportAllocError("addToDirnode()");
  }
}

void putElementAtDirnode(dirnode* child, int position, dirnode* node) {
  if (node == nullptr || position < 0) return;
  try {
    // With 2 slots and position 5, the array grows to 6, slots 2 to 4 stay null and slot 5 takes
    // the child.
    if (static_cast<size_t>(position) >= node->subdirs.size())
      node->subdirs.resize(static_cast<size_t>(position) + 1);
    node->subdirs[static_cast<size_t>(position)] = child;
    syncSize(node);
  } catch (const std::bad_alloc&) {
    reportAllocError("putElementAtDirnode(d, position, set)");
  }
}

void insertElementAtDirnode(dirnode* child, int position, dirnode* node) {
  // position may equal size, which appends: with 3 slots, position 3 puts the child last.
  if (node == nullptr || position < 0 || position > node->size) return;
  try {
    node->subdirs.insert(node->subdirs.begin() + position, child);
    syncSize(node);
  } catch (const std::bad_alloc&) {
    reportAllocError("insertElementAtDirnode(d, position, set)");
  }
}

void removeElementAtDirnode(int position, dirnode* node, bool freeChild, bool deep) {
  if (node == nullptr || position < 0 || position >= node->size) return;
  // Read before the erase; freeing only empties the child's arrays, and the child stays in the
  // arena.
  dirnode* child = node->subdirs[static_cast<size_t>(position)];
  if (freeChild) freeDirnode(child, deep);
  node->subdirs.erase(node->subdirs.begin() + position);
  syncSize(node);
}

dirnode* getElementAtDirnode(int position, const dirnode* node) {
  if (node == nullptr || position < 0 || position >= node->size) return nullptr;
  return node->subdirs[static_cast<size_t>(position)];
}

int getSizeOfDirnode(const dirnode* node) { return node != nullptr ? node->size : 0; }
bool isEmptyDirnode(const dirnode* node) { return node == nullptr || node->size < 1; }

std::string_view getNameOfDirnode(const dirnode* node) { return nameOf(node); }
void setNameOfDirnode(std::string_view name, dirnode* node) {
  if (node != nullptr) node->name = name;
}
int getXOfDirnode(const dirnode* node) { return node != nullptr ? node->x : 0; }
void setXOfDirnode(int x, dirnode* node) {
  if (node != nullptr) node->x = x;
}
int getYOfDirnode(const dirnode* node) { return node != nullptr ? node->y : 0; }
void setYOfDirnode(int y, dirnode* node) {
  if (node != nullptr) node->y = y;
}
dirnode* getParentOfDirnode(const dirnode* node) {
  return node != nullptr ? node->parent : nullptr;
}
void setParentOfDirnode(dirnode* parent, dirnode* node) {
  if (node != nullptr) node->parent = parent;
}
const std::pmr::vector<dirnode*>* getSubdirsOfDirnode(const dirnode* node) {
  return node != nullptr ? &node->subdirs : nullptr;
}
dirnode* getUpOfDirnode(const dirnode* node) { return node != nullptr ? node->up : nullptr; }
void setUpOfDirnode(dirnode* up, dirnode* node) {
  if (node != nullptr) node->up = up;
}
dirnode* getDownOfDirnode(const dirnode* node) { return node != nullptr ? node->down : nullptr; }
void setDownOfDirnode(dirnode* down, dirnode* node) {
  if (node != nullptr) node->down = down;
}
int getFoldOfDirnode(const dirnode* node) { return node != nullptr ? node->fold : 0; }
void setFoldOfDirnode(int fold, dirnode* node) {
  if (node != nullptr) node->fold = fold;
}

// Only a null data pointer counts as no name; a name set to an empty view with non-null data
// counts as one.
bool dirnodeHasName(const dirnode* node) { return node != nullptr && node->name.data() != nullptr; }
bool dirnodeHasParent(const dirnode* node) { return node != nullptr && node->parent != nullptr; }
bool dirnodeHasSubdirs(const dirnode* node) { return !isEmptyDirnode(node); }
bool dirnodeHasUp(const dirnode* node) { return node != nullptr && node->up != nullptr; }
bool dirnodeHasDown(const dirnode* node) { return node != nullptr && node->down != nullptr; }

int shownWidth(std::string_view name) {
  // Printable ASCII takes one column per byte, so the glyph walk is skipped.
  if (isPlainName(name)) return static_cast<int>(name.size());
  int width = 0;
  for (const Glyph& g : displayGlyphs(name, true)) width += g.width;
  return width;
}

std::string shownName(std::string_view name) { return displayText(name, true); }

dirnode* dirnodeRoot(dirnode* node) {
  if (node == nullptr) return nullptr;
  while (node->parent != nullptr) node = node->parent;
  return node;
}

dirnode* dirnodeFirstSibling(dirnode* node) {
  if (node == nullptr) return nullptr;
  while (node->up != nullptr) node = node->up;
  return node;
}

dirnode* dirnodeLastSibling(dirnode* node) {
  if (node == nullptr) return nullptr;
  while (node->down != nullptr) node = node->down;
  return node;
}

}  // namespace kel
