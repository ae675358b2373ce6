// Owned strings, lists of them, and the one out-of-memory policy.
//
// A `text` is a std::string; a slot of a `nameset` may also be empty (std::nullopt), which is how a
// freshly grown slot looks before something is stored in it. Allocation failures never reach a
// caller: every operation here either succeeds or ends the program through reportAllocError.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

// Size of every path and line buffer: a path or a line holds at most DD_MAXDIR - 1 characters.
inline constexpr int DD_MAXDIR = 1024;
inline constexpr size_t kMaxPathLength = DD_MAXDIR - 1;

using text = std::string;

// ASCII-only case folding used by every case-insensitive comparison of kel (bytes above 127
// are never folded).
inline unsigned char foldByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Equal byte for byte once ASCII letters are folded.
bool equalFolded(std::string_view a, std::string_view b);

// Prints BEL, "Kel: error in '<operation>', no space left for allocation" and
// "Kel: Insufficient memory" on standard error and exits with status 1.
[[noreturn]] void reportAllocError(const char* operation);

// A copy of t; nullopt when t is null.
std::optional<text> textNew(const char* t);
// A text with room for `size` bytes (size - 1 characters, all NUL); nullopt when size <= 0.
std::optional<text> textNewSize(int size);
// True when both exist and are equal byte for byte.
bool textEqual(const char* a, const char* b);
// The decimal number at the start of t, read as atoi reads it (leading blanks, one sign, digits
// up to the first non-digit, 0 when there are none), but held at INT_MIN or INT_MAX when it
// does not fit instead of wrapping round.
int textToInt(const char* t);

// An ordered list of owned texts. `array` and `size` may be read directly; change the list only
// through the operations below, which keep `size == array.size()`.
struct nameset {
  std::vector<std::optional<text>> array;
  int32_t size = 0;
};

// Every operation accepts a null set and then does nothing (or returns the empty answer).
std::unique_ptr<nameset> namesetNew();
// Makes the set hold exactly `size` slots; new slots are empty, size <= 0 drops every slot.
void setSizeOfNamesetArray(nameset* set, int size);
// Appends t as the last slot.
void addToNamesetArray(text t, nameset* set);
int getSizeOfNamesetArray(const nameset* set);
bool isEmptyNamesetArray(const nameset* set);
// The text at `position`, or null when the position is outside the set or the slot is empty.
// The pointer lives until the set is next changed.
const text* getElementAtNamesetArray(int position, const nameset* set);
// Removes one slot, keeping the order of the others. Slots own their texts, so the text always
// goes with its slot; `freeElement` is kept for callers that state it.
void removeElementAtNamesetArray(int position, nameset* set, bool freeElement = true);
// Index of the first slot equal to t byte for byte, or -1.
int inNamesetArray(std::string_view t, const nameset* set);
// Releases the set and its texts.
void freeNameset(std::unique_ptr<nameset> set, bool freeElements = true);
// Sorts ascending by unsigned byte order; empty slots sort first.
void sortNameset(nameset* set);
void sortNamesetRange(nameset* set, int left, int right);

}  // namespace kel
