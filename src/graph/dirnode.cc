#include "graph/dirnode.h"

#include <new>
#include <utility>

namespace kel {

namespace {

void syncSize(dirnode* node) { node->size = static_cast<int32_t>(node->subdirs.size()); }

}  // namespace

// Children are taken apart one level at a time from a work list, so a tree of any depth goes
// without recursion.
dirnode::~dirnode() {
  if (subdirs.empty()) return;
  try {
    std::vector<std::unique_ptr<dirnode>> pending = std::move(subdirs);
    while (!pending.empty()) {
      std::unique_ptr<dirnode> node = std::move(pending.back());
      pending.pop_back();
      if (!node) continue;
      for (auto& child : node->subdirs) pending.push_back(std::move(child));
      node->subdirs.clear();
    }
  } catch (const std::bad_alloc&) {
    reportAllocError("freeDirnode(d, deep)");
  }
}

std::unique_ptr<dirnode> dirnodeNew(dirnode* parent, dirnode* up, dirnode* down) {
  try {
    auto node = std::make_unique<dirnode>();
    node->parent = parent;
    node->up = up;
    node->down = down;
    return node;
  } catch (const std::bad_alloc&) {
    reportAllocError("dirnodeNew()");
  }
}

void freeDirnode(std::unique_ptr<dirnode> node, bool /*deep*/) { node.reset(); }

std::unique_ptr<dirnode> copyDirnode(const dirnode* node, bool /*deep*/) {
  if (node == nullptr) return nullptr;
  try {
    auto copyFields = [](const dirnode* from) {
      auto to = std::make_unique<dirnode>();
      to->name = from->name;
      to->x = from->x;
      to->y = from->y;
      to->parent = from->parent;
      to->up = from->up;
      to->down = from->down;
      to->fold = from->fold;
      return to;
    };
    auto top = copyFields(node);
    std::vector<std::pair<const dirnode*, dirnode*>> work{{node, top.get()}};
    while (!work.empty()) {
      auto [from, to] = work.back();
      work.pop_back();
      to->subdirs.reserve(from->subdirs.size());
      for (const auto& child : from->subdirs) {
        if (!child) {
          to->subdirs.emplace_back();
          continue;
        }
        auto copy = copyFields(child.get());
        work.emplace_back(child.get(), copy.get());
        to->subdirs.push_back(std::move(copy));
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
    if (n <= 0) {
      std::vector<std::unique_ptr<dirnode>>().swap(node->subdirs);
    } else {
      node->subdirs.resize(static_cast<size_t>(n));
    }
    syncSize(node);
  } catch (const std::bad_alloc&) {
    reportAllocError("setSizeOfDirnode(d, size)");
  }
}

void addToDirnode(std::unique_ptr<dirnode> child, dirnode* node) {
  if (node == nullptr) return;
  try {
    node->subdirs.push_back(std::move(child));
    syncSize(node);
  } catch (const std::bad_alloc&) {
    reportAllocError("addToDirnode()");
  }
}

void putElementAtDirnode(std::unique_ptr<dirnode> child, int position, dirnode* node) {
  if (node == nullptr || position < 0) return;
  try {
    if (static_cast<size_t>(position) >= node->subdirs.size())
      node->subdirs.resize(static_cast<size_t>(position) + 1);
    node->subdirs[static_cast<size_t>(position)] = std::move(child);
    syncSize(node);
  } catch (const std::bad_alloc&) {
    reportAllocError("putElementAtDirnode(d, position, set)");
  }
}

void insertElementAtDirnode(std::unique_ptr<dirnode> child, int position, dirnode* node) {
  if (node == nullptr || position < 0 || position > node->size) return;
  try {
    node->subdirs.insert(node->subdirs.begin() + position, std::move(child));
    syncSize(node);
  } catch (const std::bad_alloc&) {
    reportAllocError("insertElementAtDirnode(d, position, set)");
  }
}

std::unique_ptr<dirnode> removeElementAtDirnode(int position, dirnode* node) {
  if (node == nullptr || position < 0 || position >= node->size) return nullptr;
  auto child = std::move(node->subdirs[static_cast<size_t>(position)]);
  node->subdirs.erase(node->subdirs.begin() + position);
  syncSize(node);
  return child;
}

dirnode* getElementAtDirnode(int position, const dirnode* node) {
  if (node == nullptr || position < 0 || position >= node->size) return nullptr;
  return node->subdirs[static_cast<size_t>(position)].get();
}

int getSizeOfDirnode(const dirnode* node) { return node != nullptr ? node->size : 0; }
bool isEmptyDirnode(const dirnode* node) { return node == nullptr || node->size < 1; }

const text* getNameOfDirnode(const dirnode* node) {
  return node != nullptr && node->name ? &*node->name : nullptr;
}
void setNameOfDirnode(text name, dirnode* node) {
  if (node != nullptr) node->name = std::move(name);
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
const std::vector<std::unique_ptr<dirnode>>* getSubdirsOfDirnode(const dirnode* node) {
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

bool dirnodeHasName(const dirnode* node) { return node != nullptr && node->name.has_value(); }
bool dirnodeHasParent(const dirnode* node) { return node != nullptr && node->parent != nullptr; }
bool dirnodeHasSubdirs(const dirnode* node) { return !isEmptyDirnode(node); }
bool dirnodeHasUp(const dirnode* node) { return node != nullptr && node->up != nullptr; }
bool dirnodeHasDown(const dirnode* node) { return node != nullptr && node->down != nullptr; }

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
