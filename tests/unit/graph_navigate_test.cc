// Walking a laid-out tree: the primitives, the cursor moves, the searches and same-name jumps,
// folding and zooming.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/paths.h"
#include "graph_util.h"

namespace kel {
namespace {

using Names = std::vector<std::string>;
using Rows = std::vector<std::string>;

// Rows:  0 / -+- a -+- a1 --- x      Depths: / 0; a b c 1; a1 a2 b1 b2 c1 2; x y 3
//        1    |     `- a2
//        2    |- b -+- b1 --- y
//        3    |     `- b2
//        4    `- c --- c1
class Navigate : public ::testing::Test {
 protected:
  SmallTree t{{"/a/a1/x", "/a/a2", "/b/b1/y", "/b/b2", "/c/c1"}};
  dirnode* n(const char* path) { return path[0] == '\0' ? t.root : t.at(path); }
  static std::string pathOf(const dirnode* node) { return dirnodePath(node).substr(1); }
};

TEST_F(Navigate, Primitives) {
  const char* leftmost[] = {"", "a/a2", "b", "b/b2", "c"};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(nodeAtRow(n("c/c1"), row), n(leftmost[row])) << row;
  EXPECT_EQ(nodeAtRow(t.root, 5), nullptr);
  EXPECT_EQ(nodeAtRow(t.root, -1), nullptr);
  EXPECT_EQ(lastOnRow(n("a")), n("a/a1/x"));
  EXPECT_EQ(lastOnRow(n("c/c1")), n("c/c1"));
  EXPECT_EQ(lastVisible(n("a/a2")), n("c/c1"));

  EXPECT_EQ(displayOrder(t.root),
            (Names{"/", "a", "a1", "x", "a2", "b", "b1", "y", "b2", "c", "c1"}));
  Names backward;
  for (dirnode* c = n("c/c1");; c = prevVisible(c)) {
    backward.emplace_back(nameOf(c));
    if (prevVisible(c) == c) break;
  }
  EXPECT_EQ(backward, (Names{"c1", "c", "b2", "y", "b1", "b", "a2", "x", "a1", "a", "/"}));
  EXPECT_EQ(dirnodeDepth(t.root), 0);
  EXPECT_EQ(dirnodeDepth(n("b/b1/y")), 3);
}

TEST_F(Navigate, CursorMoves) {
  int lastRow = 4;
  struct Case {
    const char* what;
    const char* from;
    const char* to;
  } cases[] = {
      {"down", "a", "b"},
      {"down", "a/a2", "b/b1"},  // to a cousin, not to b
      {"down", "c/c1", "c/c1"},
      {"down", "c", "c/c1"},  // no later node of c's depth
      {"down", "b/b1/y", "b/b2"},
      {"up", "b", "a"},
      {"up", "b/b1", "a/a2"},
      {"up", "a/a1", "a"},
      {"up", "", ""},
      {"left", "b/b1", "b"},
      {"left", "", ""},
      {"right", "b", "b/b1"},
      {"right", "a/a2", "b"},
      {"right", "c/c1", "c/c1"},
      {"begin", "b/b1/y", "b"},
      {"begin", "a/a1/x", ""},
      {"end", "b", "b/b1/y"},
      {"root", "b/b1/y", ""},
      {"last", "a", "c/c1"},
      {"page+", "a/a1", "c"},
      {"page+", "", "c"},
      {"page-", "c/c1", "b"},
      {"page-", "a/a2", ""},
      {"half+", "a/a2", "b/b2"},
      {"half-", "c", "b"},
  };
  for (const auto& c : cases) {
    const std::string what = c.what;
    dirnode* from = n(c.from);
    dirnode* to = what == "down"    ? moveDown(from)
                  : what == "up"    ? moveUp(from)
                  : what == "left"  ? moveLeft(from)
                  : what == "right" ? moveRight(from, lastRow)
                  : what == "begin" ? beginOfRow(from)
                  : what == "end"   ? endOfRow(from)
                  : what == "root"  ? rootOfView(from)
                  : what == "last"  ? lastNode(from)
                  : what == "page+" ? pageForward(from, 10, lastRow)
                  : what == "page-" ? pageBackward(from, 2)
                  : what == "half+" ? halfPageDown(from, 5, lastRow)
                                    : halfPageUp(from, 5);
    EXPECT_EQ(pathOf(to), pathOf(n(c.to))) << what << " from /" << c.from;
  }
  EXPECT_EQ(lastRow, 4);

  // Right on a folded node unfolds it and goes to its first child.
  dirnode* a1 = n("a/a1");
  foldNode(n("a"));
  lastRow = 3;
  EXPECT_EQ(moveRight(n("a"), lastRow), a1);
  EXPECT_EQ(lastRow, 4);
  EXPECT_EQ(n("a")->fold, 0);
}

TEST(NavigateSearch, WhatATextMatches) {
  SmallTree t({"/s/a", "/s/abc", "/s/A", "/s/ba", "/src/main", "/x/src/ma/y"});
  struct Case {
    const char* text;
    const char* path;
    bool exact, ignoreCase, matches;
  } cases[] = {
      {"a", "s/a", false, false, true},          {"a", "s/abc", false, false, true},
      {"a", "s/A", false, true, true},           {"a", "s/A", false, false, false},
      {"a", "s/ba", false, true, false},         {"*a", "s/ba", false, true, true},
      {"a", "s/abc", true, false, false},        {"src/ma", "src/main", false, true, true},
      {"src/ma", "x/src/ma", false, true, true}, {"src/ma", "x/src/ma/y", false, true, false},
      {"s/a?c", "s/abc", false, true, true},     {"t/a", "s/a", false, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(matchesSearch(c.text, t.at(c.path), c.exact, c.ignoreCase), c.matches)
        << c.text << " on /" << c.path << (c.exact ? " exact" : "")
        << (c.ignoreCase ? " folded" : "");
}

TEST_F(Navigate, SearchesGoRoundTheView) {
  EXPECT_EQ(searchForward("a", n("c/c1"), true), n("a"));
  EXPECT_EQ(searchForward("a", n("a"), true), n("a/a1"));
  EXPECT_EQ(searchBackward("c", t.root, true), n("c/c1"));
  EXPECT_EQ(searchBackward("b1/", n("b/b2"), true), n("b/b1/y"));
  // No match anywhere: the cursor stays.
  EXPECT_EQ(searchForward("zzz", n("b"), true), n("b"));
  EXPECT_EQ(searchBackward("zzz", n("b"), true), n("b"));
  // A text far longer than any buffer a screen would give it.
  const std::string longName(400, 'q');
  SmallTree deep({"/a/" + longName, "/b/" + longName});
  EXPECT_EQ(searchForward(longName.substr(0, 300), deep.at("a/" + longName), true),
            deep.at("b/" + longName));
  EXPECT_EQ(sameNameBackward(deep.at("a/" + longName), true), deep.at("b/" + longName));
}

TEST(NavigateSearch, SameNameJumps) {
  SmallTree t(
      {"/p/src", "/q/SRC", "/q/src", "/r/x[1]", "/s/x1", "/s/x[1]", "/t/what?", "/t/whatx"});
  EXPECT_EQ(sameNameForward(t.at("p/src"), false), t.at("q/src"));
  EXPECT_EQ(sameNameForward(t.at("q/src"), false), t.at("p/src"));
  EXPECT_EQ(sameNameForward(t.at("p/src"), true), t.at("q/SRC"));
  EXPECT_EQ(sameNameBackward(t.at("p/src"), true), t.at("q/src"));
  // Wildcard characters in a name stand for themselves.
  EXPECT_EQ(sameNameForward(t.at("r/x[1]"), true), t.at("s/x[1]"));
  EXPECT_EQ(sameNameForward(t.at("s/x1"), true), t.at("s/x1"));
  EXPECT_EQ(sameNameForward(t.at("t/what?"), true), t.at("t/what?"));
}

TEST_F(Navigate, Folding) {
  const Rows all = rowsOf(t.root);
  // A leaf cannot be folded or unfolded; the root's level has no parent to fold.
  EXPECT_EQ(foldNode(n("a/a2")), 4);
  EXPECT_EQ(unfoldNode(n("a/a2")), 4);
  EXPECT_EQ(foldCurrentLevel(t.root), 4);
  EXPECT_EQ(rowsOf(t.root), all);

  EXPECT_EQ(foldCurrentLevel(n("a/a1")), 4);  // a1 folded, a2 is a leaf
  EXPECT_EQ(n("a/a1")->fold, 1);
  EXPECT_EQ(rowsOf(t.root)[0], " / -+- a -++ a1 ");
  EXPECT_EQ(unfoldCurrentAndSubLevels(n("a/a1")), 4);
  EXPECT_EQ(rowsOf(t.root), all);

  EXPECT_EQ(foldSubdirLevel(t.root), 2);
  EXPECT_EQ(rowsOf(t.root), (Rows{" / -++ a ", "    |+ b ", "    `+ c "}));
  EXPECT_EQ(unfoldAll(n("b")), 4);

  EXPECT_EQ(foldCurrentAndSubLevels(t.root), 2);  // everything below folds, the root stays open
  EXPECT_EQ(t.root->fold, 0);
  EXPECT_EQ(n("b")->fold, 1);
  EXPECT_EQ(unfoldAll(n("b")), 4);
  dirnode* b1 = n("b/b1");
  EXPECT_EQ(foldCurrentAndSubLevels(b1), 4);  // its parent b stays open
  EXPECT_EQ(n("b")->fold, 0);
  EXPECT_EQ(b1->fold, 1);
  EXPECT_EQ(rowsOf(t.root)[2], "    |- b -++ b1 ");
  EXPECT_EQ(unfoldAll(b1), 4);
  EXPECT_EQ(rowsOf(t.root), all);

  EXPECT_EQ(foldNode(t.root), 0);
  EXPECT_EQ(rowsOf(t.root), (Rows{" / "}));
  EXPECT_EQ(unfoldNode(t.root), 4);
}

TEST_F(Navigate, Zooming) {
  dirtree memory;
  dirnode* stack = dirnodeNew(memory, nullptr, nullptr, nullptr);
  const Rows all = rowsOf(t.root);
  // Where every node stands and what it links to, to see the first view come back whole.
  using Links =
      std::tuple<const dirnode*, const dirnode*, const dirnode*, const dirnode*, int, int>;
  auto links = [this]() {
    std::vector<Links> out;
    for (dirnode* c = t.root;; c = nextVisible(c)) {
      out.emplace_back(c, c->parent, c->up, c->down, c->x, c->y);
      if (nextVisible(c) == c) break;
    }
    return out;
  };
  const auto before = links();

  EXPECT_EQ(zoomIn(t.root, stack, memory), 4);
  EXPECT_EQ(zoomOut(n("b"), stack), 4);
  EXPECT_EQ(stack->size, 0);

  EXPECT_EQ(foldNode(n("a")), 3);
  dirnode* b = n("b");
  dirnode* b1 = n("b/b1");
  EXPECT_EQ(zoomIn(b, stack, memory), 1);
  EXPECT_EQ(rowsOf(b1), (Rows{" b -+- b1 --- y ", "    `- b2 "}));
  EXPECT_EQ(dirnodeRoot(b1), b);
  EXPECT_FALSE(matchesSearch("b/b1", b1, false, true));  // b is above the view
  EXPECT_TRUE(matchesSearch("b1", b1, false, true));
  EXPECT_EQ(zoomIn(b1, stack, memory), 0);
  std::string full = zoomStackPath(stack) + dirnodePath(b1->subdirs[0]);
  kel_fixpath(full);
  EXPECT_EQ(full, "/b/b1/y");

  // Folds made inside a zoom stay; unfolding all inside it leaves the rest of the tree alone.
  EXPECT_EQ(foldNode(b1), 0);
  EXPECT_EQ(unfoldAll(b1), 0);
  EXPECT_EQ(b1->fold, 0);
  EXPECT_EQ(zoomOut(b1, stack), 1);
  EXPECT_EQ(zoomOut(b1, stack), 3);
  EXPECT_EQ(n("a")->fold, 1);
  EXPECT_EQ(unfoldNode(n("a")), 4);
  EXPECT_EQ(rowsOf(t.root), all);
  EXPECT_EQ(links(), before);
  EXPECT_EQ(zoomOut(b1, stack), 4);
}

}  // namespace
}  // namespace kel
