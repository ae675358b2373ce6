/*
 * Tests the nameset and text helpers: null sets acting as empty, removal that keeps order, growing
 * and shrinking, exact membership, sorting by unsigned bytes, text copies and sizes, and
 * atoi-style number reading held to int range. Sets are built with setOf and compared as the
 * string vectors contents gives.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <climits>

namespace kel {
namespace {

std::unique_ptr<nameset> setOf(std::initializer_list<const char*> items) {
  auto set = namesetNew();
  for (const char* s : items) addToNamesetArray(s, set.get());
  return set;
}

std::vector<std::string> contents(const nameset* set) {
  std::vector<std::string> out;
  // An empty slot shows as "<null>", so it cannot be mistaken for a stored string.
  for (const auto& slot : set->array) out.push_back(slot ? *slot : "<null>");
  return out;
}

TEST(Nameset, NullAndEmptySetsAreAlike) {
  auto set = namesetNew();
  EXPECT_EQ(set->size, 0);
  EXPECT_TRUE(set->array.empty());
  EXPECT_EQ(getSizeOfNamesetArray(nullptr), 0);
  EXPECT_TRUE(isEmptyNamesetArray(nullptr));
  EXPECT_TRUE(isEmptyNamesetArray(set.get()));
  EXPECT_EQ(getElementAtNamesetArray(0, nullptr), nullptr);
  EXPECT_EQ(inNamesetArray("a", nullptr), -1);
  // Mutators given a null set must simply return; the test passes as long as none of them crashes.
  addToNamesetArray("a", nullptr);
  removeElementAtNamesetArray(0, nullptr);
  sortNameset(nullptr);
  setSizeOfNamesetArray(set.get(), 0);
  EXPECT_EQ(set->size, 0);
}

TEST(Nameset, RemovalKeepsOrderAndIgnoresPositionsOutside) {
  auto set = setOf({"one", "two", "three"});
  removeElementAtNamesetArray(0, set.get());
  EXPECT_EQ(contents(set.get()), (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(set->size, 2);
  // With two items left, -1 and 2 both lie outside and leave the set unchanged.
  removeElementAtNamesetArray(-1, set.get());
  removeElementAtNamesetArray(2, set.get());
  EXPECT_EQ(set->size, 2);
  removeElementAtNamesetArray(1, set.get());
  removeElementAtNamesetArray(0, set.get());
  EXPECT_EQ(set->size, 0);
  EXPECT_TRUE(set->array.empty());
}

TEST(Nameset, GrowingAddsEmptySlotsThatNeverMatch) {
  auto set = setOf({"a"});
  setSizeOfNamesetArray(set.get(), 3);
  EXPECT_EQ(contents(set.get()), (std::vector<std::string>{"a", "<null>", "<null>"}));
  EXPECT_EQ(getElementAtNamesetArray(1, set.get()), nullptr);
  // An empty string does not match an empty slot.
  EXPECT_EQ(inNamesetArray("", set.get()), -1);
  setSizeOfNamesetArray(set.get(), 1);
  EXPECT_EQ(contents(set.get()), (std::vector<std::string>{"a"}));
}

TEST(Nameset, MembershipIsExactAndFindsTheFirst) {
  EXPECT_EQ(inNamesetArray("abc", setOf({"ABC", "abc"}).get()), 1);
  EXPECT_EQ(inNamesetArray("abc", setOf({"ABC"}).get()), -1);
  EXPECT_EQ(inNamesetArray("x", setOf({"x", "x"}).get()), 0);
}

TEST(Nameset, SortsInUnsignedByteOrder) {
  // Unsigned order puts 'Z' before 'c', "c:" before its extensions, and the word starting with
  // byte 0xC3 after all ASCII, where a signed char comparison would put it first.
  auto set = setOf({"c:/b", "c:/a/x", "c:/B", "\xc3\xa9t\xc3\xa9", "c:/a", "Z", "c:"});
  sortNameset(set.get());
  EXPECT_EQ(contents(set.get()), (std::vector<std::string>{"Z", "c:", "c:/B", "c:/a", "c:/a/x",
                                                            "c:/b", "\xc3\xa9t\xc3\xa9"}));
  auto part = setOf({"d", "c", "b", "a"});
  // Only positions 1 and 2 are sorted; "d" and "a" at the ends stay where they are.
  sortNamesetRange(part.get(), 1, 2);
  EXPECT_EQ(contents(part.get()), (std::vector<std::string>{"d", "b", "c", "a"}));
}

TEST(Text, CopiesAndSizes) {
  EXPECT_EQ(textNew(""), std::optional<text>(""));
  EXPECT_EQ(textNew(nullptr), std::nullopt);
  EXPECT_EQ(textNewSize(0), std::nullopt);
  EXPECT_EQ(textNewSize(-3), std::nullopt);
  // A size of 4 gives text of 3 characters, one less than the size; sizes of 0 or less give
  // nullopt.
  EXPECT_EQ(textNewSize(4)->size(), 3u);
  EXPECT_TRUE(textEqual("a", "a"));
  EXPECT_FALSE(textEqual("a", "A"));
  // Two nulls do not count as equal.
  EXPECT_FALSE(textEqual(nullptr, nullptr));
}

TEST(Text, NumbersReadAsAtoiButHeldInRange) {
  // "4294967297" is 2^32+1, so it must clamp to INT_MAX rather than wrap to a small value.
  const std::pair<const char*, int> cases[] = {
      {"3abc", 3},          {"  2", 2},   {"-1", -1},          {"+7", 7},
      {"word", 0},          {"", 0},      {"4294967297", INT_MAX}, {"-99999999999", INT_MIN},
      {"99999999999999999999999", INT_MAX},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(textToInt(in), out) << "'" << in << "'";
}

}  // namespace
}  // namespace kel
