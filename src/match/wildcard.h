// Shell-style wildcards: `*`, `?`, `[set]` with ranges and `!`/`^` negation, `\` escapes, and
// optional folding of the ASCII letters A-Z (bytes above 127 are never folded).
#pragma once

#include <string>
#include <string_view>

#include "core/text.h"

namespace kel {

// 1 the whole string matches the whole pattern; 0 no match at this position; 2 no match and no
// later starting point of an enclosing `*` can do better.
int recmatch(const char* pattern, const char* string, bool ignoreCase);

// True exactly when the whole string matches the whole pattern. String first, pattern second.
bool wildMatch(const char* string, const char* pattern, bool ignoreCase);

// True when the pattern holds an unescaped `*`, `?` or `[`.
bool hasWildcard(const char* pattern);

// `s` as a pattern that matches exactly that text: `*`, `?`, `[` and `\` are escaped, so they
// stand for themselves (a directory named "x*" is not every directory beginning with "x").
std::string literalPattern(std::string_view s);

}  // namespace kel
