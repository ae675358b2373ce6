// The stack's ring operations and its file.
//
// The stack file: a header line "lastadded current", then one path per line in slot order.
#include "stack/stackfile.h"

#include <climits>
#include <cstdio>
#include <functional>
#include <string>

#include "core/datafile.h"
#include "core/linereader.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/showpath.h"
#include "stack/kelstack.h"

namespace kel {

namespace {

// Reads one decimal integer after optional white space (line ends included): an optional sign
// and at least one digit. Values beyond the range of int saturate. False when there is none.
bool scanInt(LineReader& in, int& value) {
  int c = in.get();
  while (isSpaceByte(c)) c = in.get();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = in.get();
  }
  if (c < '0' || c > '9') return false;
  long long v = 0;
  while (c >= '0' && c <= '9') {
    if (v <= INT_MAX) v = v * 10 + (c - '0');
    c = in.get();
  }
  if (c >= 0) in.unget();
  if (negative) v = -v;
  value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
  return true;
}

// Appends each non-empty line as an entry until the file ends or the ring is full.
void readEntries(LineReader& in, KelStack* stack) {
  std::string line;
  while (!in.eof() && stack->size < stack->maxsize) {
    if (readLine(line, DD_MAXDIR, in) > 0) addToKelStackDir(line, stack);
  }
}

// Whether a line can be a stack entry rather than a header: "/..." or "x:...".
bool looksLikePath(const std::string& line) {
  return (!line.empty() && line[0] == '/') || hasDrivePrefix(line);
}

bool namesSlot(int slot, const KelStack* stack) { return slot >= 0 && slot < stack->size; }

// The slot `steps` away from `current`, modulo the number of slots; null for a stack that
// cannot be stepped through.
const text* stepTo(KelStack* stack, long long steps) {
  if (stack == nullptr || stack->size <= 0 || stack->size > stack->maxsize) return nullptr;
  const long long size = stack->size;
  long long slot = (static_cast<long long>(stack->current) + steps % size) % size;
  if (slot < 0) slot += size;
  stack->current = static_cast<int>(slot);
  return getElementAtKelStackDir(stack->current, stack);
}

// readStackFile; with `report` clear a header without two numbers goes unreported.
void readStack(KelStack* stack, const std::string& path, bool report) {
  if (stack == nullptr) return;
  setSizeOfKelStackDir(stack, 0);
  stack->lastadded = -1;
  stack->current = -1;
  if (stack->maxsize <= 0) return;
  auto file = openDataFile(path);
  if (!file) return;

  LineReader in(std::move(file));
  int lastadded = -1;
  int current = -1;
  const bool header = scanInt(in, lastadded) && scanInt(in, current);
  if (header) {
    // The rest of the header line is read as the first line: normally empty.
    readEntries(in, stack);
  } else {
    if (report) std::fputs("Kel: Error parsing stack\n", stderr);
    // The paths below the broken header are kept, so that writing the stack loses none of
    // them. The first line is the header and goes, unless it is itself a path: then the file
    // has no header at all.
    if (auto again = sys().openRead(path)) {
      LineReader all(std::move(again));
      std::string first;
      readLine(first, DD_MAXDIR, all);
      if (looksLikePath(first))
        addToKelStackDir(first, stack);
      else if (first.size() >= kMaxPathLength)
        skipRestOfLine(all);
      readEntries(all, stack);
    }
  }

  if (stack->size == 0) return;
  if (header) {
    stack->lastadded = namesSlot(lastadded, stack) ? lastadded : 0;
    stack->current = namesSlot(current, stack) ? current : 0;
  } else {
    stack->lastadded = stack->size - 1;
    stack->current = stack->size - 1;
  }
}

void reportUnwritten(const std::string& path) {
  std::fprintf(stderr, "Kel: Error opening stack-file %s for write.\n",
               shownPath(path, stderr).c_str());
}

}  // namespace

int readStackFile(KelStack* stack, const std::string& path) {
  readStack(stack, path, true);
  return 0;
}

int writeStackFile(const KelStack* stack, const std::string& path) {
  if (stack == nullptr || stack->maxsize <= 0) return 0;
  std::string content = std::to_string(stack->lastadded) + " " + std::to_string(stack->current);
  content += '\n';
  for (int i = 0; i < stack->size && i < stack->maxsize; ++i) {
    if (const text* entry = getElementAtKelStackDir(i, stack)) {
      content += *entry;
      content += '\n';
    }
  }
  auto out = replaceDataFile(path, Durability::Unsynced);
  if (!out || !out->write(content) || !out->commit()) reportUnwritten(path);
  return 0;
}

bool updateStackFile(KelStack* stack, const std::string& path,
                     const std::function<bool(KelStack*)>& change) {
  if (stack == nullptr) return false;
  if (stack->maxsize <= 0) {
    change(stack);
    return false;
  }
  const auto lock = lockDataFile(path);
  if (!lock) {
    change(stack);
    reportUnwritten(path);
    return false;
  }
  // A damaged header was reported when the run first read the file.
  readStack(stack, path, false);
  if (!change(stack)) return false;
  writeStackFile(stack, path);
  return true;
}

int stackRemember(KelStack* stack, const std::string& dir) {
  if (stack == nullptr || stack->maxsize <= 0) return 0;
  if (dir.find_first_of("\n\r") != std::string::npos || dir.size() > kMaxPathLength) return 0;
  // A newest slot that names no entry is taken to be the last slot, so the new entry never
  // lands outside the slots or past a gap.
  int last = namesSlot(stack->lastadded, stack) ? stack->lastadded : stack->size - 1;
  int slot = last + 1;
  if (slot >= stack->maxsize) slot = 0;
  stack->lastadded = slot;
  stack->current = slot;
  putElementAtKelStackDir(dir, slot, stack);
  return 0;
}

const text* stackBack(KelStack* stack, int n) { return stepTo(stack, -static_cast<long long>(n)); }

const text* stackForward(KelStack* stack, int n) { return stepTo(stack, n); }

}  // namespace kel
