/*
 * Creates, copies and edits KelStack records, keeping `size` equal to the number of slots in `dir`
 * after each change. Every function turns a null stack into a no-op or a null/-1 result, and
 * passes allocation failures to reportAllocError.
 */
#include "stack/kelstack.h"

#include <new>

namespace kel {

std::unique_ptr<KelStack> KelStackNew(int maxsize) {
  try {
    auto stack = std::make_unique<KelStack>();
    stack->maxsize = maxsize;
    return stack;
  } catch (const std::bad_alloc&) {
    reportAllocError("KelStackNew()");
  }
}

void freeKelStack(std::unique_ptr<KelStack> stack, bool /*deep*/) { stack.reset(); }

std::unique_ptr<KelStack> copyKelStack(const KelStack* stack, bool /*deep*/) {
  if (stack == nullptr) return nullptr;
  try {
    return std::make_unique<KelStack>(*stack);
  } catch (const std::bad_alloc&) {
    reportAllocError("copyKelStack()");
  }
}

void setSizeOfKelStackDir(KelStack* stack, int n) {
  if (stack == nullptr) return;
  try {
    // A non-positive size also releases the vector's storage, not just its elements.
    if (n <= 0) {
      stack->dir.clear();
      stack->dir.shrink_to_fit();
      stack->size = 0;
      return;
    }
    stack->dir.resize(static_cast<size_t>(n));
    stack->size = n;
  } catch (const std::bad_alloc&) {
    reportAllocError("setSizeOfKelStackDir(w, size)");
  }
}

void addToKelStackDir(text t, KelStack* stack) {
  if (stack == nullptr) return;
  try {
    stack->dir.emplace_back(std::move(t));
    stack->size = static_cast<int>(stack->dir.size());
  } catch (const std::bad_alloc&) {
    reportAllocError("addToKelStackDir()");
  }
}

void putElementAtKelStackDir(text t, int position, KelStack* stack) {
  if (stack == nullptr || position < 0) return;
  try {
    // Growing fills the new slots between the old size and `position` with empty optionals, which
    // getElementAtKelStackDir reports as null.
    if (position >= stack->size) {
      stack->dir.resize(static_cast<size_t>(position) + 1);
      stack->size = position + 1;
    }
    stack->dir[static_cast<size_t>(position)] = std::move(t);
  } catch (const std::bad_alloc&) {
    reportAllocError("putElementAtKelStackDir(t, position, set)");
  }
}

bool isEmptyKelStackDir(const KelStack* stack) { return stack == nullptr || stack->size < 1; }

const text* getElementAtKelStackDir(int position, const KelStack* stack) {
  // The check against `dir.size()` keeps a `size` field larger than the vector from reading past
  // its end.
  if (stack == nullptr || position < 0 || position >= stack->size ||
      static_cast<size_t>(position) >= stack->dir.size())
    return nullptr;
  const auto& slot = stack->dir[static_cast<size_t>(position)];
  return slot ? &*slot : nullptr;
}

int stackDisplaySlot(const KelStack* stack, int k) {
  if (stack == nullptr || stack->size <= 0) return -1;
  const long long size = stack->size;
  // A full ring starts after its newest entry; one filled in order starts at slot 0.
  long long start = 0;
  // Example: maxsize 5, size 5, lastadded 2 gives start 3, so k=0 shows slot 3 (oldest) and k=4
  // shows slot 2 (newest). A `lastadded` at or past maxsize falls back to start 0.
  if (stack->size == stack->maxsize && stack->lastadded < stack->maxsize)
    start = static_cast<long long>(stack->lastadded) + 1;
  long long slot = (start + k) % size;
  // A negative k leaves a negative remainder, so size is added: k=-1, start 0, size 5 gives slot
  // 4.
  if (slot < 0) slot += size;
  return static_cast<int>(slot);
}

}  // namespace kel
