/*
 * Matches shell-style patterns with recmatch, which steps through the pattern and the string
 * together and calls itself at each `*`; wildMatch turns its three-way result into a yes or no.
 * hasWildcard and literalPattern follow the same escaping rule, so text passed through
 * literalPattern is never seen as holding a wildcard.
 */
#include "match/wildcard.h"

namespace kel {

namespace {

// Whether some byte value v in lo..hi (raw, unsigned) folds to the same byte as c.
bool rangeHits(unsigned lo, unsigned hi, unsigned char c, bool ignoreCase) {
  // A reversed range such as "[z-a]" matches nothing.
  if (lo > hi) return false;
  if (!ignoreCase) return c >= lo && c <= hi;
  unsigned char fc = foldByte(c);
  if (fc >= lo && fc <= hi) return true;
  // A folded letter is also tried as its uppercase form, so with folding "[A-Z]" hits 'q'
  // whichever way foldByte folds.
  if (fc >= 'a' && fc <= 'z') {
    unsigned upper = fc - ('a' - 'A');
    return upper >= lo && upper <= hi;
  }
  return false;
}

}  // namespace

int recmatch(const char* pattern, const char* string, bool ignoreCase) {
  auto p = reinterpret_cast<const unsigned char*>(pattern);
  auto s = reinterpret_cast<const unsigned char*>(string);
  for (;;) {
    unsigned char c = *p++;
    switch (c) {
      case '\0':
        // The end of the pattern matches only the end of the string.
        return *s == '\0' ? 1 : 0;
      case '?':
        if (*s == '\0') return 0;
        ++s;
        continue;
      case '*': {
        if (*p == '\0') return 1;
        // A star with pattern left over cannot match an empty rest, and no later start can do
        // better, so the answer is 2.
        if (*s == '\0') return 2;
        for (; *s != '\0'; ++s) {
          int r = recmatch(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(s),
                           ignoreCase);
          // Both 1 and 2 end the search: 2 tells the enclosing stars to stop trying later starts
          // as well.
          if (r != 0) return r;
        }
        return 2;
      }
      case '[': {
        if (*s == '\0') return 0;
        bool negated = *p == '!' || *p == '^';
        if (negated) ++p;
        const unsigned char* body = p;
        const unsigned char* close = body;
        while (*close != '\0' && *close != ']') {
          if (*close == '\\' && close[1] != '\0') ++close;
          ++close;
        }
        // A set with no closing ']' never matches.
        if (*close == '\0') return 0;
        bool hit = false;
        // A '-' first in the set stands for itself.
        bool literal = body < close && *body == '-';
        int start = -1;
        for (const unsigned char* x = body; x < close && !hit; ++x) {
          if (!literal && *x == '\\') {
            literal = true;
            continue;
          }
          if (!literal && *x == '-') {
            // Example "[a-c]": 'a' is skipped because '-' follows it, '-' records 'a' as the
            // start, and 'c' then tests the range 'a'..'c'.
            start = x > body ? x[-1] : *x;
            continue;
          }
          if (x[1] == '-') {
            start = -1;
            literal = false;
            continue;
          }
          unsigned lo = start >= 0 ? static_cast<unsigned>(start) : *x;
          hit = rangeHits(lo, *x, *s, ignoreCase);
          start = -1;
          literal = false;
        }
        // A plain set needs a hit and a negated set needs a miss.
        if (hit == negated) return 0;
        p = close + 1;
        ++s;
        continue;
      }
      case '\\':
        c = *p++;
        // A trailing backslash matches nothing.
        if (c == '\0') return 0;
        [[fallthrough]];
      default:
        if (*s == '\0') return 0;
        if (ignoreCase ? foldByte(c) != foldByte(*s) : c != *s) return 0;
        ++s;
        continue;
    }
  }
}

bool wildMatch(const char* string, const char* pattern, bool ignoreCase) {
  // Both 0 and 2 count as no match.
  return recmatch(pattern, string, ignoreCase) == 1;
}

bool hasWildcard(const char* pattern) {
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p == '\\' && p[1] != '\0') {
      ++p;
      continue;
    }
    if (*p == '*' || *p == '?' || *p == '[') return true;
  }
  return false;
}

std::string literalPattern(std::string_view s) {
  std::string pattern;
  pattern.reserve(s.size() + 8);
  for (char c : s) {
    // Example: "x*" becomes "x\*".
    if (c == '*' || c == '?' || c == '[' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace kel
