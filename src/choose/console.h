// Choosing one entry of a list of matches or of the directory stack.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "core/text.h"
#include "stack/kelstack.h"

namespace kel {

// Offers a list of two or more matches, on the full screen unless `useStdout` or the screen
// cannot be used (then on the console, after the full screen's "Kel: " message). Returns a
// 1-based position in the list, which is left sorted; anything outside 1..size means nothing
// was chosen.
int chooseMatch(nameset* list, bool perfect, bool useNumbers, bool useStdout);

// Offers the stack, by the same rule. Returns the chosen slot (also made current) or -1.
int showStack(KelStack* stack, bool useNumbers, bool useStdout);

// The numbered console list for exactly one of `list` and `stack`.
int chooseOnConsole(nameset* list, KelStack* stack, bool perfect, std::FILE* in = stdin);

// One answer line from `in`, converted like atoi; 0 for an empty line, end of input or an error.
int readNumber(std::FILE* in = stdin);

// One typed line of at most `maxChars` characters, without its line feed (a last character
// that is not one stays); the rest of a longer line is read and dropped so that it is not
// taken as the next answer. Nullopt at end of input or on a read error.
std::optional<std::string> readAnswer(size_t maxChars, std::FILE* in = stdin);

}  // namespace kel
