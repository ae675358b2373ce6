// The matcher on any pattern and string: the first line of the input is the pattern, the rest
// the string.
#include <cstring>

#include "core/text.h"
#include "fuzz_input.h"
#include "match/wildcard.h"

namespace kel::fuzz {
namespace {

std::string foldedCopy(std::string s) {
  for (char& c : s) c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
  return s;
}

// For a pattern without wildcards: the one string it stands for, backslash escapes taken off.
// Nullopt when a lone backslash ends it (such a pattern matches nothing).
std::optional<std::string> unescaped(const std::string& pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && ++i == pattern.size()) return std::nullopt;
    out += pattern[i];
  }
  return out;
}

}  // namespace

KEL_FUZZ_TARGET(in) {
  // Both are C strings to the matcher: they end at a NUL byte.
  const std::string pattern = in.line().c_str();
  const std::string string = in.rest().c_str();
  const char* p = pattern.c_str();
  const char* s = string.c_str();

  for (bool ignoreCase : {false, true}) {
    const int r = recmatch(p, s, ignoreCase);
    check(r == 0 || r == 1 || r == 2, "recmatch answers 0, 1 or 2");
    check(wildMatch(s, p, ignoreCase) == (r == 1), "wildMatch is recmatch == 1");
  }
  // (A match need not survive folding: "[!a-z]" matches "X" but not "x".)
  const bool exact = wildMatch(s, p, false);
  const bool folded = wildMatch(s, p, true);
  check(folded == wildMatch(foldedCopy(string).c_str(), p, true),
        "with folding, the case of the string does not matter");

  // A literal pattern matches its own text and nothing else.
  const std::string literal = literalPattern(string);
  check(!hasWildcard(literal.c_str()), "a literal pattern holds no wildcard");
  check(wildMatch(s, literal.c_str(), false), "a literal pattern matches its text");
  check(wildMatch(p, literal.c_str(), false) == (pattern == string),
        "a literal pattern matches only its text");
  check(wildMatch(p, literal.c_str(), true) == equalFolded(pattern, string),
        "a literal pattern matches only its text, letters folded");
  check(wildMatch(s, (literal + "*").c_str(), false), "a literal prefix and * match the text");

  if (!hasWildcard(p)) {
    const auto plain = unescaped(pattern);
    if (plain) {
      check(wildMatch(plain->c_str(), p, false), "a plain pattern matches what it spells");
      check(exact == (string == *plain), "a plain pattern matches only what it spells");
    } else {
      check(!folded, "a pattern ending in a lone backslash matches nothing");
    }
  }
  check(wildMatch(s, "*", false), "* matches everything");
}

}  // namespace kel::fuzz
