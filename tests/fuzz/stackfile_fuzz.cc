// The stack file reader on any file. Input: a byte for the stack's capacity (-8 to 23), a
// byte for the size of the pieces the file is read in, a byte of moves, then the file.
//
// Whatever the file holds, the stack read from it keeps the ring's rules, steps and a new entry
// keep them too, and writing the stack and reading it back gives the same stack.
#include <string>

#include "fuzz_input.h"
#include "stack/kelstack.h"
#include "stack/stackfile.h"

namespace kel::fuzz {
namespace {

const char* const kFile = "stack.kel";

void checkRing(const KelStack& stack) {
  check(stack.size >= 0 && stack.dir.size() == static_cast<size_t>(stack.size),
        "size counts the slots");
  if (stack.maxsize <= 0) {
    check(stack.size == 0, "a stack turned off holds nothing");
    return;
  }
  check(stack.size <= stack.maxsize, "no more entries than the capacity");
  if (stack.size == 0) {
    check(stack.lastadded == -1 && stack.current == -1, "an empty stack names no slot");
    return;
  }
  check(stack.lastadded >= 0 && stack.lastadded < stack.size, "the newest slot exists");
  check(stack.current >= 0 && stack.current < stack.size, "the current slot exists");
  for (const auto& slot : stack.dir) {
    check(slot.has_value() && !slot->empty(), "every slot holds an entry");
    check(slot->size() <= kMaxPathLength, "an entry fits a path buffer");
    check(slot->find_first_of("\n\r") == std::string::npos, "an entry is one line");
  }
}

}  // namespace

KEL_FUZZ_TARGET(in) {
  const int maxsize = in.byte() % 32 - 8;
  MemoryPlatform platform;
  platform.piece = in.byte() % 64 + 1;
  const uint8_t moves = in.byte();
  platform.files[kFile] = in.rest();
  ScopedPlatform scoped(platform);

  auto stack = KelStackNew(maxsize);
  readStackFile(stack.get(), kFile);
  checkRing(*stack);

  // A step back or forth, then perhaps a new entry, as one run of kel does.
  const int steps = moves & 15;
  const text* entry =
      (moves & 16) != 0 ? stackBack(stack.get(), steps) : stackForward(stack.get(), steps);
  check(entry == nullptr || entry == getElementAtKelStackDir(stack->current, stack.get()),
        "a step lands on the current slot");
  if ((moves & 32) != 0) stackRemember(stack.get(), "/new/entry");
  checkRing(*stack);

  writeStackFile(stack.get(), kFile);
  auto again = KelStackNew(maxsize);
  readStackFile(again.get(), kFile);
  check(again->dir == stack->dir, "a stack written and read back keeps its entries");
  check(again->lastadded == stack->lastadded && again->current == stack->current,
        "a stack written and read back keeps its newest and current slots");
}

}  // namespace kel::fuzz
