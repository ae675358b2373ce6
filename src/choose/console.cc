/*
 * Lets the user pick one match or one stack entry, preferring the full-screen chooser and falling
 * back to a numbered console list when that chooser returns -2 because no screen can be used.
 * readAnswer reads one bounded line, readNumber turns it into an int, and the two console listers
 * print numbered entries and then read that number. For a stack, the typed display position is
 * turned back into a slot and made current.
 */
#include "choose/console.h"

#include <cstdlib>
#include <cstring>

#include "choose/fullscreen.h"
#include "core/showpath.h"

namespace kel {

// The buffer is maxChars plus one for the terminating null, so fgets stores at most maxChars
// characters.
std::optional<std::string> readAnswer(size_t maxChars, std::FILE* in) {
  std::string line(maxChars + 1, '\0');
  if (std::fgets(line.data(), static_cast<int>(line.size()), in) == nullptr) return std::nullopt;
  line.resize(std::strlen(line.c_str()));
  if (!line.empty() && line.back() == '\n') {
    line.pop_back();
  } else if (line.size() == maxChars) {
    // A full buffer without a line feed means the line was longer. With maxChars 31 and 40 typed
    // characters, the last 9 and the line feed are read and dropped here. A line of exactly 31
    // characters also lands here, and only its line feed is dropped.
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
    }
  }
  return line;
}

int readNumber(std::FILE* in) {
  // A number beyond the range of int stays out of every list's range.
  auto answer = readAnswer(31, in);
  return answer ? textToInt(answer->c_str()) : 0;
}

namespace {

int chooseListOnConsole(nameset* list, bool perfect, std::FILE* in) {
  // Sorting before printing keeps the printed numbers equal to 1-based positions in the sorted
  // list that the caller indexes.
  sortNameset(list);
  for (int i = 0; i < list->size; ++i) {
    const text* entry = getElementAtNamesetArray(i, list);
    std::printf("%d  %s\n", i + 1, shownPath(entry ? *entry : "", stdout).c_str());
  }
  std::fputs(perfect ? "\nPerfect " : "\nWild ", stdout);
  std::printf("match for %d directories.\n", list->size);
  std::fputs("Please choose one (<Enter> to abort): ", stdout);
  std::fflush(stdout);
  return readNumber(in);
}

int chooseStackOnConsole(KelStack* stack, std::FILE* in) {
  if (stack == nullptr || stack->maxsize <= 0 || stack->size <= 0 || stack->size > stack->maxsize)
    return -1;
  const int size = stack->size;
  for (int k = 0; k < size; ++k) {
    // The slot behind display position k, not k itself, is what is compared with current.
    int index = stackDisplaySlot(stack, k);
    const text* entry = getElementAtKelStackDir(index, stack);
    std::printf("%2d %s%s\n", k + 1, shownPath(entry ? *entry : "", stdout).c_str(),
                index == stack->current ? " *" : "");
  }
  std::fputs("\nPlease choose one (<Enter> to abort): ", stdout);
  std::fflush(stdout);
  int n = readNumber(in);
  if (n <= 0 || n > size) return -1;
  // The typed 1-based number is mapped back to a slot: typing 3 selects stackDisplaySlot(stack,
  // 2).
  int index = stackDisplaySlot(stack, n - 1);
  stack->current = index;
  return index;
}

}  // namespace

int chooseOnConsole(nameset* list, KelStack* stack, bool perfect, std::FILE* in) {
  if (list != nullptr) return chooseListOnConsole(list, perfect, in);
  return chooseStackOnConsole(stack, in);
}

int chooseMatch(nameset* list, bool perfect, bool useNumbers, bool useStdout) {
  if (!useStdout) {
    int result = chooseFullScreen(list, nullptr, perfect, useNumbers);
    // Only -2, an unusable screen, falls through to the console; -1 for an abort is final.
    if (result != -2) return result;
  }
  return chooseOnConsole(list, nullptr, perfect);
}

int showStack(KelStack* stack, bool useNumbers, bool useStdout) {
  if (!useStdout) {
    int result = chooseFullScreen(nullptr, stack, false, useNumbers);
    if (result != -2) return result;
  }
  return chooseOnConsole(nullptr, stack, false);
}

}  // namespace kel
