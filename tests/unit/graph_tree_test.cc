// The directory tree: building it from paths, its layout, its rows and its dump, node paths, and
// trees far deeper than any stack would allow for recursion.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/paths.h"
#include "graph_util.h"
#include "match/wildcard.h"

namespace kel {
namespace {

using Rows = std::vector<std::string>;

const std::vector<std::string> kExample = {"c:/a", "c:/b/x", "c:/b/y", "d:/z"};

TEST(TreeDrawing, WorkedExampleLayoutAndRows) {
  SmallTree t(kExample);
  struct Place {
    const char* path;
    int x, y;
  } places[] = {{"c:", 6, 0},      {"c:/a", 13, 0}, {"c:/b", 13, 1}, {"c:/b/x", 19, 1},
                {"c:/b/y", 19, 2}, {"d:", 6, 3},    {"d:/z", 13, 3}};
  EXPECT_EQ(t.root->x, 0);
  EXPECT_EQ(t.root->y, 0);
  for (const auto& p : places) {
    dirnode* n = t.at(p.path);
    ASSERT_NE(n, nullptr) << p.path;
    EXPECT_EQ(n->x, p.x) << p.path;
    EXPECT_EQ(n->y, p.y) << p.path;
  }
  EXPECT_EQ(rowsOf(t.root), (Rows{" / -+- c: -+- a ", "    |      `- b -+- x ",
                                  "    |            `- y ", "    `- d: --- z "}));

  // Folding b hides x and y; d: moves up a row.
  EXPECT_EQ(foldNode(t.at("c:/b")), 2);
  EXPECT_EQ(rowsOf(t.root), (Rows{" / -+- c: -+- a ", "    |      `+ b ", "    `- d: --- z "}));
}

TEST(TreeDrawing, ConnectorsAndFoldMarks) {
  SmallTree t({"/r/only/leaf", "/r/p/f/f1", "/r/p/m/m1", "/r/p/z/z1"});
  const std::string under(16, ' ');  // up to the column of p's fork
  EXPECT_EQ(rowsOf(t.root), (Rows{" / --- r -+- only --- leaf ", "          `- p -+- f --- f1 ",
                                  under + "|- m --- m1 ", under + "`- z --- z1 "}));
  for (const char* p : {"r/only", "r/p/f", "r/p/m", "r/p/z"}) foldNode(t.at(p));
  EXPECT_EQ(rowsOf(t.root), (Rows{" / --- r -++ only ", "          `- p -++ f ", under + "|+ m ",
                                  under + "`+ z "}));
  SmallTree single({"/a/b"});
  foldNode(single.at("a"));
  EXPECT_EQ(rowsOf(single.root), (Rows{" / --+ a "}));
}

TEST(TreeDrawing, RootAloneIsOneRow) {
  SmallTree t({});
  EXPECT_EQ(rowsOf(t.root), (Rows{" / "}));
  EXPECT_EQ(getTreeLine(nullptr, 0, nullptr), "");
}

TEST(TreeDrawing, HighlightMarksTheNameCell) {
  SmallTree t(kExample);
  EXPECT_EQ(rowsOf(t.root, t.at("c:/b"))[1], "    |      `-<b>-+- x ");
  EXPECT_EQ(rowsOf(t.root, t.root)[0], "</>-+- c: -+- a ");
}

// A row is drawn from a column on, at most one character short of the screen width; the
// highlight shows as standout from "<" to ">" only while the "<" is on screen.
TEST(TreeDrawing, DrawnRowsAreCutToTheScreen) {
  SmallTree t(kExample);
  dirnode* b = t.at("c:/b");
  struct Case {
    int offset, columns;
    std::string text;
    size_t begin, end;
  } cases[] = {
      {0, 80, "    |      `-<b>-+- x ", 13, 16},
      {10, 80, " `-<b>-+- x ", 3, 6},
      {10, 6, " `-<b", 3, 5},      // ">" cut off: standout to the end
      {14, 80, "b>-+- x ", 0, 0},  // "<" cut off: no standout
      {0, 1, "", 0, 0},
      {30, 80, "", 0, 0},
  };
  for (const auto& c : cases) {
    TreeLine line = drawTreeLine(t.root, 1, b, c.offset, c.columns);
    EXPECT_EQ(line.text, c.text) << c.offset << "/" << c.columns;
    EXPECT_EQ(line.standoutBegin, c.begin) << c.offset << "/" << c.columns;
    EXPECT_EQ(line.standoutEnd, c.end) << c.offset << "/" << c.columns;
  }
  EXPECT_EQ(drawTreeLine(t.root, 4, nullptr, 0, 80).text, "");
  // A name holding the marker bytes is shown escaped, not taken for a highlight.
  SmallTree odd({std::string("/a\6b\7")});
  TreeLine line = drawTreeLine(odd.root, 0, odd.root, 0, 80);
  EXPECT_EQ(line.text, "</>--- a\\x06b\\x07 ");
  EXPECT_EQ(line.standoutEnd, 3u);
}

// A name that is not plain ASCII takes its screen width in the drawing: UTF-8 characters keep
// their bytes, control characters are escaped, and the connectors below still line up. Rows are
// cut by screen columns, a wide character that would straddle an edge left out.
TEST(TreeDrawing, NamesTakeTheirScreenWidth) {
  SmallTree t({"/Caf\u00e9/a", "/Caf\u00e9/b", "/e\x1b]0;t\x07", "/\u65e5\u672c/x"});
  EXPECT_EQ(rowsOf(t.root), (Rows{" / -+- Caf\u00e9 -+- a ", "    |        `- b ",
                                  "    |- e\\x1b]0;t\\x07 ", "    `- \u65e5\u672c --- x "}));
  EXPECT_EQ(t.at("Caf\u00e9/a")->x, 15);
  EXPECT_EQ(drawTreeLine(t.root, 3, nullptr, 0, 10).text, "    `- \u65e5");
  EXPECT_EQ(drawTreeLine(t.root, 3, nullptr, 8, 10).text, "\u672c --- x");
}

TEST(TreeDrawing, RowTooLongForALine) {
  const std::string longName(600, 'n');
  SmallTree t({"/" + longName + "/" + longName, "/short"});
  EXPECT_EQ(rowsOf(t.root), (Rows{std::string(kLineTooLong), "    `- short "}));
}

TEST(TreeBuilding, SortingCaseRepeatsAndPrefixes) {
  // "a-b" sorts before "a/x" (the hyphen is below the slash), so a-b stands above a; case counts;
  // repeats, prefixes, doubled and trailing separators add no nodes.
  SmallTree t(
      {"/w/a/x", "/w/a-b", "c://b", "c:/b/x", "c:/b", "/w/DOS", "/w/dos", "/w/a/x", "/w/a/x/"});
  EXPECT_EQ(rowsOf(t.root), (Rows{" / -+- w -+- DOS ", "    |     |- a-b ", "    |     |- a --- x ",
                                  "    |     `- dos ", "    `- c: --- b --- x "}));
}

TEST(TreeBuilding, FoldedNodeGetsNewChildren) {
  dirtree memory;
  dirnode* root = newTreeRoot(memory);
  addPathToTree("/a/b", root, memory);
  root->subdirs[0]->fold = 1;
  addPathToTree("/a/b", root, memory);
  EXPECT_EQ(root->subdirs[0]->size, 2);
  EXPECT_EQ(root->subdirs[0]->subdirs[1]->up, root->subdirs[0]->subdirs[0]);
}

TEST(TreePaths, NodePathsAndLookups) {
  SmallTree t(kExample);
  EXPECT_EQ(dirnodePath(t.root), "/");
  EXPECT_EQ(dirnodePath(t.at("c:")), "/c:");
  EXPECT_EQ(dirnodePath(t.at("c:/b/x")), "/c:/b/x");
  EXPECT_EQ(findPathInTree("c:/nothere/x", t.at("d:/z")), t.at("c:"));
  EXPECT_EQ(findPathInTree("", t.at("c:/b")), t.root);
  EXPECT_EQ(findPathInTree("/q", t.root), t.root);
  EXPECT_EQ(findPathInTree("/c://b/x/more", t.root), t.at("c:/b/x"));
  EXPECT_EQ(findPathInTree("x", nullptr), nullptr);
}

TEST(TreePaths, ZoomStackPathJoinsTheEntriesThatFit) {
  dirtree memory;
  dirnode* stack = dirnodeNew(memory, nullptr, nullptr, nullptr);
  EXPECT_EQ(zoomStackPath(stack), "");
  for (const std::string& name :
       std::vector<std::string>{"/c:/src", "/lib", std::string(1020, 'x'), "/z"}) {
    dirnode* entry = dirnodeNew(memory, nullptr, nullptr, nullptr);
    entry->name = memory.keep(name);
    addToDirnode(entry, stack);
  }
  EXPECT_EQ(zoomStackPath(stack), "/c:/src//lib///z");
}

TEST(TreeDump, WritesOneLinePerLeafAndReportsAFailedWrite) {
  SmallTree t(kExample);
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(dumpTree(t.root, out));
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  EXPECT_EQ(text,
            " / -+- c: -+- a \n    |      `- b -+- x \n    |            `- y \n"
            "    `- d: --- z \n");

  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(dumpTree(t.root, full));
  std::fclose(full);
}

// Paths in stored form, made to hit every ordering rule: shared prefixes with bytes below and
// above "/", with and without a leading "/", drive prefixes, "." and repeats.
std::vector<std::string> randomStoredPaths(std::mt19937& rng, int count) {
  const char* names[] = {"a", "a-", "a-b", "a0", "A", "b", "-", ".", "..", "c:", "a b", "ab"};
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    std::string p;
    const int depth = 1 + static_cast<int>(rng() % 4);
    const unsigned form = rng() % 4;
    if (form == 0) p.push_back('/');
    for (int d = 0; d < depth; ++d) {
      if (d > 0) p += '/';
      p += names[rng() % std::size(names)];
    }
    if (form == 1) p += "/";
    kel_fixpath(p);
    paths.push_back(p);
  }
  return paths;
}

TEST(TreeBuilding, BuilderMakesTheSameTreeAsSortedFilling) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    auto paths = randomStoredPaths(rng, 1 + static_cast<int>(rng() % 40));
    SmallTree sorted(paths);
    dirtree memory;
    TreeBuilder builder(memory);
    for (const auto& p : paths) builder.add(p);
    const bool inDisplayOrder = round % 2 == 1;
    dirnode* built = builder.finish(inDisplayOrder);
    ASSERT_EQ(rowsOf(built), rowsOf(sorted.root)) << "round " << round;
    auto places = [](dirnode* root) {
      std::vector<std::tuple<std::string, int, int>> out;
      for (dirnode* n = root;; n = nextVisible(n)) {
        out.emplace_back(dirnodePath(n), n->x, n->y);
        if (nextVisible(n) == n) break;
      }
      return out;
    };
    ASSERT_EQ(places(built), places(sorted.root)) << "round " << round;
    if (!inDisplayOrder) continue;
    // Made anew, in display order (a small tree fits in the arena's first block): the links
    // agree with the child arrays.
    const dirnode* last = nullptr;
    for (dirnode* n = built;; n = nextVisible(n)) {
      EXPECT_TRUE(std::less<const dirnode*>()(last, n));
      last = n;
      for (int i = 0; i < n->size; ++i) {
        dirnode* c = n->subdirs[static_cast<size_t>(i)];
        EXPECT_EQ(c->parent, n);
        EXPECT_EQ(c->up, i > 0 ? n->subdirs[static_cast<size_t>(i - 1)] : nullptr);
        EXPECT_EQ(c->down, i + 1 < n->size ? n->subdirs[static_cast<size_t>(i + 1)] : nullptr);
      }
      if (nextVisible(n) == n) break;
    }
  }
}

// The layout as a recursion over the child arrays with one row counter, the plain form of what
// layoutTree computes.
void referenceLayout(dirnode* n, int& row) {
  if (!dirnodeIsExpanded(n)) return;
  const int w = shownWidth(n->name);
  row = n->y;
  for (dirnode* c : n->subdirs) {
    c->x = w + n->x + 5;
    c->y = row;
    referenceLayout(c, row);
    ++row;
  }
  --row;
}

// The walks that take shortcuts (layout along the links, the previous node found from the elder
// sibling, names ruled out by their first byte) give what the plain definitions give, on random
// trees with random folds, whole and zoomed.
TEST(TreeShortcuts, AgreeWithThePlainDefinitions) {
  const char* patterns[] = {"a",  "A",   "a-", "b",    "\\a", "\\*", "[ab]", "?",
                            "*b", "a/",  "/a", "a/b",  ".",   "c:/", "-",    "",
                            "\\", "A B", "ab", "a\\-", "a-b", "aB"};
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    SmallTree t(randomStoredPaths(rng, 1 + static_cast<int>(rng() % 40)));
    std::vector<dirnode*> all;
    for (std::vector<dirnode*> work{t.root}; !work.empty();) {
      dirnode* n = work.back();
      work.pop_back();
      all.push_back(n);
      work.insert(work.end(), n->subdirs.begin(), n->subdirs.end());
    }
    for (dirnode* n : all)
      if (rng() % 5 == 0) n->fold = 1;
    dirnode* view = t.root;
    if (round % 3 == 0 && all.size() > 1) {
      view = all[1 + rng() % (all.size() - 1)];
      view->parent = view->up = view->down = nullptr;
      view->x = view->y = 0;
    }
    layoutTree(view);
    std::vector<std::pair<int, int>> fast;
    for (dirnode* n = view;; n = nextVisible(n)) {
      fast.emplace_back(n->x, n->y);
      if (nextVisible(n) == n) break;
    }
    int row = 0;
    referenceLayout(view, row);
    std::vector<std::pair<int, int>> plain;
    for (dirnode* n = view;; n = nextVisible(n)) {
      plain.emplace_back(n->x, n->y);
      if (nextVisible(n) == n) break;
    }
    ASSERT_EQ(fast, plain);

    for (dirnode* n = view;; n = nextVisible(n)) {
      dirnode* expected = n;
      if (n->parent != nullptr && n->parent->y == n->y) {
        expected = n->parent;
      } else if (dirnode* m = nodeAtRow(n, n->y - 1)) {
        expected = lastOnRow(m);
      }
      ASSERT_EQ(prevVisible(n), expected) << dirnodePath(n);
      for (const char* text : patterns) {
        for (int variant = 0; variant < 4; ++variant) {
          const bool ignoreCase = variant % 2 == 1;
          const bool exact = variant >= 2;
          std::string whole = std::string("*") + text + (exact ? "" : "*");
          const size_t slash = whole.rfind('/');
          const std::string last =
              slash != std::string::npos ? whole.substr(slash + 1) : whole.substr(1);
          const std::string name(nameOf(n));
          const bool fits = wildMatch(name.c_str(), last.c_str(), ignoreCase) &&
                            wildMatch(dirnodePath(n).c_str(), whole.c_str(), ignoreCase);
          ASSERT_EQ(matchesSearch(text, n, exact, ignoreCase), fits)
              << text << " " << name << " " << variant;
        }
      }
      if (nextVisible(n) == n) break;
    }

    // Unfolding the whole view in one walk: no node with children folded, laid out as after a
    // plain unfold.
    const int lastRow = unfoldAll(view);
    std::vector<std::pair<int, int>> unfolded;
    for (dirnode* n = view;; n = nextVisible(n)) {
      EXPECT_TRUE(n->size == 0 || n->fold == 0);  // a leaf keeps its flag
      unfolded.emplace_back(n->x, n->y);
      if (nextVisible(n) == n) break;
    }
    EXPECT_EQ(lastRow, unfolded.back().second);
    row = 0;
    referenceLayout(view, row);
    plain.clear();
    for (dirnode* n = view;; n = nextVisible(n)) {
      plain.emplace_back(n->x, n->y);
      if (nextVisible(n) == n) break;
    }
    ASSERT_EQ(unfolded, plain);

    // Folding every level below the view root reaches the hidden nodes too.
    const int fold = static_cast<int>(rng() % 2);
    for (dirnode* c : view->subdirs) setFoldRecursive(c, fold);
    for (std::vector<dirnode*> work(view->subdirs.begin(), view->subdirs.end()); !work.empty();) {
      dirnode* n = work.back();
      work.pop_back();
      if (n->size > 0) {
        ASSERT_EQ(n->fold, fold) << dirnodePath(n);
      }
      work.insert(work.end(), n->subdirs.begin(), n->subdirs.end());
    }
  }
}

// A chain of 100,000 directories: building, layout, drawing, paths, search, folding, zooming and
// copying all run without recursion.
TEST(TreeDepth, HundredThousandLevels) {
  constexpr int kDepth = 100000;
  std::string path;
  for (int i = 0; i < kDepth; ++i) path += "/d" + std::to_string(i);
  dirtree memory;
  TreeBuilder builder(memory);
  builder.add(path);
  dirnode* root = builder.finish();
  dirnode* deepest = lastVisible(root);
  EXPECT_EQ(nameOf(deepest), "d99999");
  EXPECT_EQ(dirnodeDepth(deepest), kDepth);
  EXPECT_EQ(dirnodePath(deepest), path);
  EXPECT_EQ(findPathInTree(path, root), deepest);
  EXPECT_EQ(getTreeLine(deepest, 0, nullptr), kLineTooLong);

  dirnode* sorted = newTreeRoot(memory);
  nameset set;
  addToNamesetArray(path, &set);
  fillTreeFromNameset(&set, sorted, memory);
  layoutTree(sorted);
  EXPECT_EQ(lastVisible(sorted)->x, deepest->x);

  EXPECT_EQ(searchForward("d99999", root, true), deepest);
  dirnode* d59999 = root;
  for (int i = 0; i < 60000; ++i) d59999 = d59999->subdirs[0];
  EXPECT_EQ(searchBackward("d5", root, true), d59999);
  EXPECT_EQ(moveDown(deepest->parent), deepest);
  EXPECT_EQ(moveUp(deepest), deepest->parent);
  EXPECT_EQ(foldCurrentAndSubLevels(root), 0);
  EXPECT_EQ(deepest->parent->fold, 1);
  EXPECT_EQ(unfoldAll(root), 0);
  EXPECT_EQ(deepest->parent->fold, 0);

  dirnode* zoomStack = dirnodeNew(memory, nullptr, nullptr, nullptr);
  zoomIn(deepest->parent, zoomStack, memory);
  EXPECT_EQ(dirnodePath(deepest), "/d99999");
  zoomOut(deepest, zoomStack);
  EXPECT_EQ(dirnodePath(deepest), path);

  std::FILE* sink = std::fopen("/dev/null", "w");
  ASSERT_NE(sink, nullptr);
  EXPECT_TRUE(dumpTree(root, sink));
  std::fclose(sink);

  dirnode* copy = copyDirnode(memory, root, true);
  EXPECT_EQ(nameOf(lastVisible(copy)), "d99999");
  freeDirnode(copy, true);
  EXPECT_EQ(copy->size, 0);
}

}  // namespace
}  // namespace kel
