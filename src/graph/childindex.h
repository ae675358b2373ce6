// Finds a child by its parent and its name in constant time, for building large trees. It holds
// only the nodes given to it, and relies on their `parent` links.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "graph/dirnode.h"

namespace kel {

class ChildIndex {
 public:
  // The child named `name` recorded below `parent`, or null.
  dirnode* find(const dirnode* parent, std::string_view name) const;
  // Records `child` below its parent, unless a child of the same name is recorded there already
  // (the first one stays).
  void add(dirnode* child);

 private:
  struct Slot {
    dirnode* node = nullptr;
    uint64_t hash = 0;
  };
  static uint64_t hashOf(const dirnode* parent, std::string_view name);
  void grow();

  std::vector<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace kel
