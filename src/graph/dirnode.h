// The node of the directory tree: one path component, its children in the order first met, links
// to the parent and the neighbouring siblings, a place in the drawing and a fold flag.
//
// Ownership: a node owns its name and, through `subdirs`, its children; `parent`, `up` and `down`
// only refer to nodes owned elsewhere in the same tree. Nothing here keeps those three links in
// step with the child arrays: the tree code sets them. Releasing a node releases its whole
// subtree, however deep, without recursion.
//
// Every operation accepts a null node: getters and predicates then answer 0 or null, setters and
// array operations do nothing. Allocation failures end the program through reportAllocError with
// the operation's name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace kel {

struct dirnode {
  dirnode() = default;
  ~dirnode();
  dirnode(const dirnode&) = delete;
  dirnode& operator=(const dirnode&) = delete;

  std::optional<text> name;  // unset until set
  int32_t x = 0;             // column of the node's cell in the drawing
  int32_t y = 0;             // row of the node in the drawing
  dirnode* parent = nullptr;
  std::vector<std::unique_ptr<dirnode>> subdirs;
  int32_t size = 0;  // number of slots in `subdirs`
  dirnode* up = nullptr;
  dirnode* down = nullptr;
  int32_t fold = 0;  // 1: the children are folded away
};

// The name as a view; empty for a null node or an unset name.
inline std::string_view nameOf(const dirnode* node) {
  return node != nullptr && node->name ? std::string_view(*node->name) : std::string_view();
}

// Creation, release, copy.
std::unique_ptr<dirnode> dirnodeNew(dirnode* parent, dirnode* up, dirnode* down);
// Releases the node with its subtree. A node owns its children, so they always go with it;
// `deep` is kept for callers that state it.
void freeDirnode(std::unique_ptr<dirnode> node, bool deep = true);
// A copy of the node with a copy of every descendant, children in order. `x`, `y`, `parent`,
// `up`, `down` and `fold` are copied as they stand, so the copies' links still refer to the
// original nodes. A copy owns its children, so it is always deep; `deep` is kept for callers that
// state it. Null for a null node.
std::unique_ptr<dirnode> copyDirnode(const dirnode* node, bool deep = true);

// The child array. Slots own their children: a slot that is dropped or overwritten releases its
// child.
// n <= 0 drops every slot; otherwise keeps the first min(n, size) slots, new slots empty.
void setSizeOfDirnode(dirnode* node, int n);
// Appends child as the last slot.
void addToDirnode(std::unique_ptr<dirnode> child, dirnode* node);
// Grows the array to position + 1 slots when needed and stores child at position (>= 0).
void putElementAtDirnode(std::unique_ptr<dirnode> child, int position, dirnode* node);
// Moves the slots from position on up by one and stores child at position (0 .. size).
void insertElementAtDirnode(std::unique_ptr<dirnode> child, int position, dirnode* node);
// Takes the child at position out of the array, keeping the order of the others, and hands it
// back: dropping the result releases it. Null, and nothing changed, for a position outside
// 0 .. size - 1. The siblings' `up` and `down` are not touched.
std::unique_ptr<dirnode> removeElementAtDirnode(int position, dirnode* node);
// The child at position, or null outside 0 .. size - 1.
dirnode* getElementAtDirnode(int position, const dirnode* node);
int getSizeOfDirnode(const dirnode* node);
bool isEmptyDirnode(const dirnode* node);

// Field accessors.
const text* getNameOfDirnode(const dirnode* node);  // null when unset
void setNameOfDirnode(text name, dirnode* node);
int getXOfDirnode(const dirnode* node);
void setXOfDirnode(int x, dirnode* node);
int getYOfDirnode(const dirnode* node);
void setYOfDirnode(int y, dirnode* node);
dirnode* getParentOfDirnode(const dirnode* node);
void setParentOfDirnode(dirnode* parent, dirnode* node);
const std::vector<std::unique_ptr<dirnode>>* getSubdirsOfDirnode(const dirnode* node);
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

// Whether the node shows its children: not folded and at least one child.
inline bool dirnodeIsExpanded(const dirnode* node) {
  return node != nullptr && node->fold != 1 && node->size >= 1;
}

}  // namespace kel
