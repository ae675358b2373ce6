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
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Hit {
    dirnode* node = nullptr;
    uint32_t id = kNone;  // numbered 0, 1, 2... in the order the nodes were added
  };

  // The child named `name` recorded below `parent`; an empty hit when there is none.
  Hit find(const dirnode* parent, std::string_view name) const;
  // Records `child` below its parent under the next number, unless a child of the same name is
  // recorded there already (the first one stays); returns what is recorded.
  Hit add(dirnode* child);

 private:
  struct Slot {
    dirnode* node = nullptr;
    uint32_t check = 0;  // the upper half of the key's hash
    uint32_t id = 0;
  };
  static uint64_t hashOf(const dirnode* parent, std::string_view name);
  void grow();

  std::vector<Slot> slots_;
  uint32_t count_ = 0;
};

}  // namespace kel
