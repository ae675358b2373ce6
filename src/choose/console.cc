#include "choose/console.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace kel {

int readNumber(std::FILE* in) {
  char line[32];
  if (std::fgets(line, sizeof line, in) == nullptr) return 0;
  size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') {
    line[n - 1] = '\0';
  } else if (n == sizeof line - 1) {
    // Drop the rest of an overlong answer so it is not read as the next one.
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
    }
  }
  // As atoi, except that a number beyond the range of int stays out of every list's range
  // instead of wrapping round to a small one.
  long value = std::strtol(line, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

namespace {

int chooseListOnConsole(nameset* list, bool perfect, std::FILE* in) {
  sortNameset(list);
  for (int i = 0; i < list->size; ++i) {
    const text* entry = getElementAtNamesetArray(i, list);
    std::printf("%d  %s\n", i + 1, entry ? entry->c_str() : "");
  }
  std::fputs(perfect ? "\nPerfect " : "\nWild ", stdout);
  std::printf("match for %d directories.\n", list->size);
  std::fputs("Please choose one (<Enter> to abort): ", stdout);
  std::fflush(stdout);
  return readNumber(in);
}

int chooseStackOnConsole(KelStack* stack, std::FILE* in) {
  if (stack == nullptr || stack->maxsize <= 0 || stack->size <= 0 ||
      stack->size > stack->maxsize)
    return -1;
  const int size = stack->size;
  const int start =
      (size == stack->maxsize && stack->lastadded < stack->maxsize) ? stack->lastadded + 1 : 0;
  for (int k = 0; k < size; ++k) {
    int index = (start + k) % size;
    const auto& slot = stack->dir[static_cast<size_t>(index)];
    std::printf("%2d %s%s\n", k + 1, slot ? slot->c_str() : "",
                index == stack->current ? " *" : "");
  }
  std::fputs("\nPlease choose one (<Enter> to abort): ", stdout);
  std::fflush(stdout);
  int n = readNumber(in);
  if (n <= 0 || n > size) return -1;
  int index = (start + n - 1) % size;
  stack->current = index;
  return index;
}

}  // namespace

int chooseOnConsole(nameset* list, KelStack* stack, bool perfect, std::FILE* in) {
  if (list != nullptr) return chooseListOnConsole(list, perfect, in);
  return chooseStackOnConsole(stack, in);
}

// The full-screen chooser is not part of this build, so every choice runs on the console.
int chooseMatch(nameset* list, bool perfect, bool /*useNumbers*/, bool /*useStdout*/) {
  return chooseOnConsole(list, nullptr, perfect);
}

int showStack(KelStack* stack, bool /*useNumbers*/, bool /*useStdout*/) {
  return chooseOnConsole(nullptr, stack, false);
}

}  // namespace kel
