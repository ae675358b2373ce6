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

// Fills a fresh stack from the stack file at `path`. Returns 0.
int readStackFile(KelStack* stack, const std::string& path);
// Replaces the stack file at `path` with the stack (nothing when maxsize <= 0). Returns 0.
int writeStackFile(const KelStack* stack, const std::string& path);
// Records `dir` as the newest entry and makes it current. Returns 0.
int stackRemember(KelStack* stack, const std::string& dir);
// Steps n entries back / forward; the new current entry (owned by the stack) or null.
const text* stackBack(KelStack* stack, int n);
const text* stackForward(KelStack* stack, int n);

}  // namespace kel
