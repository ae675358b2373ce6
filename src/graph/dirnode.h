// The node of the directory tree: one path component, its children in the order first met, links
// to the parent and the neighbouring siblings, a place in the drawing and a fold flag.
//
// Ownership: every node, its name and its child array live in a `dirtree`, an arena that releases
// them all at once when it goes; a node is never released on its own. `parent`, `up`, `down` and
// the slots of `subdirs` only refer to other nodes. Nothing here keeps those links in step with
// the child arrays: the tree code sets them.
//
// Every operation accepts a null node: getters and predicates then answer 0 or null, setters and
// array operations do nothing. Allocation failures end the program through reportAllocError with
// the operation's name.
#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace kel {

struct dirnode {
  explicit dirnode(std::pmr::memory_resource* memory) : subdirs(memory) {}
  dirnode(const dirnode&) = delete;
  dirnode& operator=(const dirnode&) = delete;

  // The fields that the walks over a whole view read and write come first, side by side, so
  // that such a walk touches one cache line of most nodes.
  std::string_view name;  // unset (null data) until set
  int32_t x = 0;          // column of the node's cell in the drawing
  int32_t y = 0;          // row of the node in the drawing
  int32_t fold = 0;       // 1: the children are folded away
  int32_t size = 0;       // number of slots in `subdirs`
  dirnode* parent = nullptr;
  dirnode* up = nullptr;
  dirnode* down = nullptr;
  std::pmr::vector<dirnode*> subdirs;
};

// The memory of one tree's nodes, names and child arrays, handed out in large blocks and given
// back only when the tree goes. The nodes' destructors are not run: nothing in a node owns memory
// outside the tree.
class dirtree {
 public:
  dirtree() = default;
  dirtree(const dirtree&) = delete;
  dirtree& operator=(const dirtree&) = delete;

  // A node with every field at its start value.
  dirnode* newNode();
  // A copy of `name` that lives as long as the tree.
  std::string_view keep(std::string_view name);
  std::pmr::memory_resource* memory() { return arena_.get(); }
  // Trades every node, name and child array with `other`.
  void swap(dirtree& other) noexcept { arena_.swap(other.arena_); }

 private:
  // On the heap, so that the child arrays, which name it, keep it across a swap.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_ =
      std::make_unique<std::pmr::monotonic_buffer_resource>(size_t{1} << 16);
};

// The name; empty for a null node or an unset name.
inline std::string_view nameOf(const dirnode* node) {
  return node != nullptr ? node->name : std::string_view();
}

// Creation, release, copy.
dirnode* dirnodeNew(dirtree& tree, dirnode* parent, dirnode* up, dirnode* down);
// Takes the node out of use: its child array is emptied (with deep, the arrays of its whole
// subtree as well, without recursion). The memory stays with the tree until the tree goes.
void freeDirnode(dirnode* node, bool deep);
// A new node in `tree` with the node's `x`, `y`, `parent`, `up`, `down` and `fold` as they stand
// (links are not redirected). With deep, the name is copied and each child is copied the same way
// (the whole subtree, without recursion); otherwise the name and the children are shared. Null for
// a null node.
dirnode* copyDirnode(dirtree& tree, const dirnode* node, bool deep);

// The child array. Slots only refer to children: dropping a slot leaves its child alone.
// n <= 0 drops every slot; otherwise keeps the first min(n, size) slots, new slots null.
void setSizeOfDirnode(dirnode* node, int n);
// Appends child as the last slot.
void addToDirnode(dirnode* child, dirnode* node);
// Grows the array to position + 1 slots when needed and stores child at position (>= 0).
void putElementAtDirnode(dirnode* child, int position, dirnode* node);
// Moves the slots from position on up by one and stores child at position (0 .. size).
void insertElementAtDirnode(dirnode* child, int position, dirnode* node);
// Drops the slot at position, keeping the order of the others; with freeChild the child is taken
// out of use as freeDirnode (child, deep) does. Nothing for a position outside 0 .. size - 1. The
// siblings' `up` and `down` are not touched.
void removeElementAtDirnode(int position, dirnode* node, bool freeChild, bool deep);
// The child at position, or null outside 0 .. size - 1.
dirnode* getElementAtDirnode(int position, const dirnode* node);
int getSizeOfDirnode(const dirnode* node);
bool isEmptyDirnode(const dirnode* node);

// Field accessors. The name is a view: the text must live as long as the node (dirtree::keep).
std::string_view getNameOfDirnode(const dirnode* node);
void setNameOfDirnode(std::string_view name, dirnode* node);
int getXOfDirnode(const dirnode* node);
void setXOfDirnode(int x, dirnode* node);
int getYOfDirnode(const dirnode* node);
void setYOfDirnode(int y, dirnode* node);
dirnode* getParentOfDirnode(const dirnode* node);
void setParentOfDirnode(dirnode* parent, dirnode* node);
const std::pmr::vector<dirnode*>* getSubdirsOfDirnode(const dirnode* node);
dirnode* getUpOfDirnode(const dirnode* node);
void setUpOfDirnode(dirnode* up, dirnode* node);
dirnode* getDownOfDirnode(const dirnode* node);
void setDownOfDirnode(dirnode* down, dirnode* node);
int getFoldOfDirnode(const dirnode* node);
void setFoldOfDirnode(int fold, dirnode* node);

// Predicates and walks.
bool dirnodeHasName(const dirnode* node);
bool dirnodeHasParent(const dirnode* node);
bool dirnodeHasSubdirs(const dirnode* node);
bool dirnodeHasUp(const dirnode* node);
bool dirnodeHasDown(const dirnode* node);
// The topmost node reached through `parent` links: the root of the view that holds the node.
dirnode* dirnodeRoot(dirnode* node);
dirnode* dirnodeFirstSibling(dirnode* node);
dirnode* dirnodeLastSibling(dirnode* node);

// How a name stands in the drawing: printable ASCII as it is, anything else as core/glyphs.h shows
// it (UTF-8 characters as they are, control characters and bytes that are no UTF-8 escaped).
// The width counts screen columns.
inline bool isPlainName(std::string_view name) {
  unsigned odd = 0;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    odd |= static_cast<unsigned>(b < 0x20) | static_cast<unsigned>(b > 0x7E);
  }
  return odd == 0;
}
int shownWidth(std::string_view name);
std::string shownName(std::string_view name);

// Whether the node shows its children: not folded and at least one child.
inline bool dirnodeIsExpanded(const dirnode* node) {
  return node != nullptr && node->fold != 1 && node->size >= 1;
}

}  // namespace kel
