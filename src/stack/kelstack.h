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

// Fills the stack from the stack file at `path`, replacing any slots it held; at most `maxsize`
// entries are read. A missing file or maxsize <= 0 gives an empty stack (`lastadded` and
// `current` -1) without a message. A header without two numbers is reported ("Kel: Error
// parsing stack") and every line of the file is then read as an entry, newest last, so nothing
// is lost when the file is next written. Header numbers that name no slot become 0. Returns 0.
int readStackFile(KelStack* stack, const std::string& path);
// Replaces the stack file at `path` with the stack, atomically: a failed write reports
// "Kel: Error opening stack-file <path> for write." and leaves the old file as it was. Nothing
// is written when maxsize <= 0. Returns 0.
int writeStackFile(const KelStack* stack, const std::string& path);
// Records a copy of `dir` as the newest entry and makes it current, overwriting the oldest
// entry once the ring is full. Nothing happens when maxsize <= 0 or when `dir` cannot be one
// line of the stack file (it holds a line feed or carriage return, or more than DD_MAXDIR - 1
// characters). Returns 0.
int stackRemember(KelStack* stack, const std::string& dir);
// Steps n entries back / forward through the slots, wrapping around; the new current entry
// (owned by the stack, valid until the stack next changes) or null, changing nothing, when the
// stack is null, empty or holds more slots than `maxsize`.
const text* stackBack(KelStack* stack, int n);
const text* stackForward(KelStack* stack, int n);

}  // namespace kel
