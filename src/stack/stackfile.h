// The stack file and the moves through the stack: remembering a directory, stepping back and
// forward.
#pragma once

#include <functional>
#include <string>

#include "core/text.h"
#include "stack/kelstack.h"

namespace kel {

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
// Changes the stack file as one step that no other run's change interleaves with: under the
// file's lock, the stack is filled from the file again (a damaged header is repaired without a
// message, the run's first read having reported it), `change` is applied and, when it returns
// true, the file is written. When maxsize <= 0 `change` is applied alone. When the lock cannot
// be taken, `change` is applied to the stack as it stands and nothing is written, after "Kel:
// Error opening stack-file <path> for write.". True when the change was written.
bool updateStackFile(KelStack* stack, const std::string& path,
                     const std::function<bool(KelStack*)>& change);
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
