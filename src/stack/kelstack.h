// The directory stack: a ring of the most recently entered directories, kept in the stack file
// between runs.
//
// Slots 0..size-1 hold the entries; while the ring is not full they run oldest to newest and
// `lastadded` is size - 1; once full, the newest is in slot `lastadded` and the oldest in slot
// (lastadded + 1) % maxsize. `lastadded` and `current` are -1 for an empty stack.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"

namespace kel {

struct KelStack {
  int maxsize = 0;    // capacity; 0 or less turns the stack off
  int lastadded = 0;  // slot of the newest entry
  int current = 0;    // slot regarded as "here"
  std::vector<std::optional<text>> dir;
  int size = 0;  // number of slots in `dir`
};

// Record operations; each accepts a null stack and then does nothing.
std::unique_ptr<KelStack> KelStackNew(int maxsize);
void freeKelStack(std::unique_ptr<KelStack> stack, bool deep = true);
std::unique_ptr<KelStack> copyKelStack(const KelStack* stack, bool deep = true);
// n <= 0 drops every slot; otherwise keeps the first min(n, size) slots, new slots empty.
void setSizeOfKelStackDir(KelStack* stack, int n);
void addToKelStackDir(text t, KelStack* stack);
// Grows the slots to position + 1 when needed, then stores t at position (>= 0).
void putElementAtKelStackDir(text t, int position, KelStack* stack);
bool isEmptyKelStackDir(const KelStack* stack);
// The text in slot `position`; null for a null stack, a position outside 0..size-1 or an empty
// slot. The pointer lives until the stack is next changed.
const text* getElementAtKelStackDir(int position, const KelStack* stack);

// Display order, oldest entry first: the slot shown at display position k (0-based). The
// result is always within 0..size-1, whatever `lastadded` holds; -1 for a null or empty stack.
int stackDisplaySlot(const KelStack* stack, int k);

}  // namespace kel
