/*
 * Keeps children in an open-addressing table keyed by parent pointer and name, probed linearly.
 * The slot count is always a power of two, so a mask picks the start slot. add keeps at most half
 * the slots filled, so every probe loop meets an empty slot and ends.
 */
#include "graph/childindex.h"

#include <functional>
#include <new>

namespace kel {

uint64_t ChildIndex::hashOf(const dirnode* parent, std::string_view name) {
  uint64_t h = std::hash<std::string_view>{}(name);
  h ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parent)) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return h;
}

dirnode* ChildIndex::find(const dirnode* parent, std::string_view name) const {
  // Without this return, size() - 1 would wrap to the largest size_t.
  if (slots_.empty()) return nullptr;
  const uint64_t h = hashOf(parent, name);
  const size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.node == nullptr) return nullptr;
    if (slot.hash == h && slot.node->parent == parent && nameOf(slot.node) == name)
      return slot.node;
  }
}

void ChildIndex::add(dirnode* child) {
  // From empty this grows to 1024 slots; with 512 entries in 1024 slots, 513 * 2 > 1024 doubles
  // the table to 2048.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const std::string_view name = nameOf(child);
  const uint64_t h = hashOf(child->parent, name);
  const size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.node == nullptr) {
      slot = {child, h};
      ++count_;
      return;
    }
    if (slot.hash == h && slot.node->parent == child->parent && nameOf(slot.node) == name) return;
  }
}

void ChildIndex::grow() {
  try {
    std::vector<Slot> old(slots_.empty() ? 1024 : slots_.size() * 2);
    // The swap leaves the larger empty table in slots_ and the entries in old; each entry is
    // placed again from its stored hash, so no name is read.
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.node == nullptr) continue;
      size_t i = slot.hash & mask;
      while (slots_[i].node != nullptr) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  } catch (const std::bad_alloc&) {
    reportAllocError("addToDirnode()");
  }
}

}  // namespace kel
