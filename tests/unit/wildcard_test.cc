/*
 * Table-driven checks of the wildcard matcher. The wildMatch cases cover stars, ?, bracket sets
 * with ranges, negation and escapes, and case folding. The recmatch cases cover its three-valued
 * result, and the hasWildcard cases cover which patterns count as holding a wildcard.
 */
#include "match/wildcard.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

// One row of the wildMatch table: matches is the expected result for string against pattern, with
// ignoreCase as the fold flag.
struct WildCase {
  const char* pattern;
  const char* string;
  bool ignoreCase;
  bool matches;
};

TEST(WildMatch, Table) {
  // Some rows expect less common results: "[a-c-e]" accepts c, d and e but not a or b, and "**"
  // matches "x" but not the empty string.
  const WildCase cases[] = {
      {"", "", false, true},
      {"", "a", false, false},
      {"*", "", false, true},
      {"*", "anything", false, true},
      {"a*", "a", false, true},
      {"a**", "a", false, false},
      {"**", "x", false, true},
      {"**", "", false, false},
      {"?", "", false, false},
      {"?", "x", false, true},
      {"[abc]", "", false, false},
      {"[abc]", "b", false, true},
      {"[]", "]", false, false},
      {"[]", "a", false, false},
      {"[!]", "q", false, true},
      {"[!]", "", false, false},
      {"[-a]", "-", false, true},
      {"[-a]", "a", false, true},
      {"[-a]", "b", false, false},
      {"[a-]", "a", false, false},
      {"[a-]", "-", false, false},
      {"[!a-]", "a", false, true},
      {"[!a-]", "z", false, true},
      {"[z-a]", "m", false, false},
      {"[a-c-e]", "c", false, true},
      {"[a-c-e]", "d", false, true},
      {"[a-c-e]", "e", false, true},
      {"[a-c-e]", "a", false, false},
      {"[a-c-e]", "b", false, false},
      {"[a\\]b]", "a", false, true},
      {"[a\\]b]", "]", false, true},
      {"[a\\]b]", "b", false, true},
      {"[a\\]b]", "\\", false, false},
      {"[abc", "a", false, false},
      {"abc\\", "abc\\", false, false},
      {"abc\\", "abc", false, false},
      {"\\*", "*", false, true},
      {"\\*", "x", false, false},
      {"[A-Z]", "q", true, true},
      {"[A-Z]", "q", false, false},
      {"[^a-c]", "d", false, true},
      {"[^a-c]", "b", false, false},
      {"FOO", "foo", true, true},
      {"FOO", "foo", false, false},
      {"\xC9", "\xE9", true, false},
      {"foo", "foobar", false, false},
      {"foo*", "foobar", false, true},
      {"*src/foo*", "c:/x/src/foo", true, true},
      {"*src/foo*", "c:/x/srcs/foo", true, false},
      {"*/foo*", "/src/foobar", false, true},
      {"a*b*c", "aXbYc", false, true},
      {"a*b*c", "aXbYd", false, false},
  };
  for (const auto& c : cases) {
    // wildMatch takes the string first and the pattern second, the reverse of recmatch below.
    EXPECT_EQ(wildMatch(c.string, c.pattern, c.ignoreCase), c.matches)
        << "pattern '" << c.pattern << "' string '" << c.string << "' fold " << c.ignoreCase;
  }
}

// Expects 1 for a match, 0 for a plain mismatch, and 2 where outer stars should stop trying, as
// with "*x" against "abc".
TEST(Recmatch, ReportsGiveUpSoOuterStarsStopTrying) {
  EXPECT_EQ(recmatch("*x", "abc", false), 2);
  EXPECT_EQ(recmatch("a*", "b", false), 0);
  EXPECT_EQ(recmatch("*a*b", "aaaa", false), 2);
  EXPECT_EQ(recmatch("a**", "a", false), 2);
  EXPECT_EQ(recmatch("*c", "abc", false), 1);
}

TEST(HasWildcard, Table) {
  const std::pair<const char*, bool> cases[] = {
      {"a*b", true}, {"x?", true},      {"[ab]", true}, {"a\\*b", false},
      {"plain", false}, {"a]b", false}, {"abc\\", false}, {"\\\\*", true},
  };
  // An escaped star does not count, but "\\\\*" does: the first backslash escapes the second,
  // leaving the star bare.
  for (const auto& [pattern, expected] : cases)
    EXPECT_EQ(hasWildcard(pattern), expected) << pattern;
}

}  // namespace
}  // namespace kel
