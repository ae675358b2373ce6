/*
 * Implements the text and nameset helpers declared in text.h. Functions that grow storage catch
 * std::bad_alloc and end the program through reportAllocError. Every nameset change rewrites
 * `size` from `array` afterwards, so the two stay equal. Searches and sorts treat an empty slot as
 * holding nothing: searches skip it and sorts put it first.
 */
#include "core/text.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kel {

// Never returns, so callers may leave their catch blocks without a return value.
void reportAllocError(const char* operation) {
  std::fputc('\a', stderr);
  std::fprintf(stderr, "Kel: error in '%s', no space left for allocation\n", operation);
  std::fputs("Kel: Insufficient memory\n", stderr);
  std::exit(1);
}

bool equalFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Counts down from the last byte. The sizes are already equal, so one index serves both views.
  for (size_t i = a.size(); i-- > 0;) {
    if (foldByte(static_cast<unsigned char>(a[i])) != foldByte(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::optional<text> textNew(const char* t) {
  if (t == nullptr) return std::nullopt;
  try {
    return text(t);
  } catch (const std::bad_alloc&) {
    reportAllocError("textNewSize(size)");
  }
}

std::optional<text> textNewSize(int size) {
  if (size <= 0) return std::nullopt;
  try {
    // std::string keeps its own terminating NUL, so `size` bytes of C storage means size - 1
    // characters. A size of 1 gives an empty text.
    return text(static_cast<size_t>(size) - 1, '\0');
  } catch (const std::bad_alloc&) {
    reportAllocError("textNewSize(size)");
  }
}

bool textEqual(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

int textToInt(const char* t) {
  // strtoll already holds at the long long range, so after these checks "99999999999" gives
  // INT_MAX instead of a wrapped value.
  long long value = std::strtoll(t, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::unique_ptr<nameset> namesetNew() {
  try {
    return std::make_unique<nameset>();
  } catch (const std::bad_alloc&) {
    reportAllocError("namesetNew()");
  }
}

void setSizeOfNamesetArray(nameset* set, int size) {
  if (set == nullptr) return;
  if (size <= 0) {
    set->array.clear();
    set->array.shrink_to_fit();
    set->size = 0;
    return;
  }
  // Growing appends nullopt slots, shrinking drops the tail, and an equal size leaves every slot
  // as it is.
  if (size == set->size) return;
  try {
    set->array.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    set->size = 0;
    reportAllocError("setSizeOfNamesetArray(n, size)");
  }
  set->size = size;
}

void addToNamesetArray(text t, nameset* set) {
  if (set == nullptr) return;
  try {
    set->array.emplace_back(std::move(t));
  } catch (const std::bad_alloc&) {
    reportAllocError("setSizeOfNamesetArray(n, size)");
  }
  set->size = static_cast<int32_t>(set->array.size());
}

int getSizeOfNamesetArray(const nameset* set) { return set == nullptr ? 0 : set->size; }

bool isEmptyNamesetArray(const nameset* set) { return set == nullptr || set->size <= 0; }

const text* getElementAtNamesetArray(int position, const nameset* set) {
  if (set == nullptr || position < 0 || position >= set->size) return nullptr;
  const auto& slot = set->array[static_cast<size_t>(position)];
  // A slot that setSizeOfNamesetArray grew and nothing has filled yet is nullopt, and it reads as
  // null here.
  return slot ? &*slot : nullptr;
}

void removeElementAtNamesetArray(int position, nameset* set, bool /*freeElement*/) {
  if (set == nullptr || position < 0 || position >= set->size) return;
  // The erase shifts every later slot down by one, so positions held by callers past this one
  // change.
  set->array.erase(set->array.begin() + position);
  set->size = static_cast<int32_t>(set->array.size());
  // Gives the storage back once the last slot goes, as size <= 0 does in setSizeOfNamesetArray.
  if (set->size == 0) set->array.shrink_to_fit();
}

int inNamesetArray(std::string_view t, const nameset* set) {
  if (set == nullptr) return -1;
  for (int i = 0; i < set->size; ++i) {
    const auto& slot = set->array[static_cast<size_t>(i)];
    // Empty slots never match, not even an empty `t`.
    if (slot && *slot == t) return i;
  }
  return -1;
}

void freeNameset(std::unique_ptr<nameset> set, bool /*freeElements*/) { set.reset(); }

namespace {
// Unsigned byte order: std::string compares through char_traits<char>, which compares as
// unsigned char, so the high-bit bytes sort after ASCII.
bool slotLess(const std::optional<text>& a, const std::optional<text>& b) {
  // Two empty slots compare equal, and an empty slot is less than any text, which keeps the order
  // strict and weak for std::sort.
  if (!b) return false;
  if (!a) return true;
  return *a < *b;
}
}  // namespace

void sortNamesetRange(nameset* set, int left, int right) {
  // `right` is inclusive: left 0 with right 2 sorts the first three slots. A single-slot range, or
  // one running past `size`, is left alone.
  if (set == nullptr || left < 0 || right >= set->size || left >= right) return;
  std::sort(set->array.begin() + left, set->array.begin() + right + 1, slotLess);
}

void sortNameset(nameset* set) {
  if (set == nullptr || set->size < 2) return;
  sortNamesetRange(set, 0, set->size - 1);
}

}  // namespace kel
