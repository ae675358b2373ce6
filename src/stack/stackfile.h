// The stack file and the moves through the stack: remembering a directory, stepping back and
// forward.
#pragma once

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
