#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "graph/navigate.h"
#include "graph/treeorder.h"
#include "graph_util.h"

namespace kel {
namespace {

// Every node of the tree below `root`, hidden ones too, in pre-order over the child arrays.
std::vector<dirnode*> allNodes(dirnode* root) {
  std::vector<dirnode*> all;
  for (std::vector<dirnode*> work{root}; !work.empty();) {
    dirnode* n = work.back();
    work.pop_back();
    all.push_back(n);
    work.insert(work.end(), n->subdirs.rbegin(), n->subdirs.rend());
  }
  return all;
}

// What a walk can tell apart: the links, the folds, and the places of the nodes of the view.
std::vector<std::tuple<int, int, int, int, int>> stateOf(const std::vector<dirnode*>& all,
                                                         dirnode* cursor) {
  std::vector<std::tuple<int, int, int, int, int>> out;
  std::vector<bool> shown(all.size(), false);
  for (dirnode* n = rootOfView(cursor);; n = nextVisible(n)) {
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == n) shown[i] = true;
    if (nextVisible(n) == n) break;
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const dirnode* n = all[i];
    const bool linked = n->parent != nullptr;
    out.emplace_back(linked, n->fold, shown[i] ? n->x : -1, shown[i] ? n->y : -1,
                     shown[i] ? dirnodeDepth(n) : -1);
  }
  return out;
}

// The folds, unfolds and zooms give the same trees and last rows along the order as along the
// links, on random trees with random names (some wide, some not plain), and the order lists the
// same visible nodes as a walk of the view does.
TEST(TreeOrder, WalksGiveWhatTheLinksGive) {
  const char* names[] = {"a", "bb", "caf\xc3\xa9", "\xe6\x97\xa5", "x\x01", "d", "e"};
  std::mt19937 rng(3);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> paths;
    for (int i = 0, n = 1 + static_cast<int>(rng() % 40); i < n; ++i) {
      std::string p;
      for (int d = 0, depth = 1 + static_cast<int>(rng() % 5); d < depth; ++d)
        p += std::string("/") + names[rng() % std::size(names)] + std::to_string(rng() % 3);
      paths.push_back(p);
    }
    SmallTree plainTree(paths), fastTree(paths);
    const std::vector<dirnode*> plain = allNodes(plainTree.root);
    const std::vector<dirnode*> fast = allNodes(fastTree.root);
    ASSERT_EQ(plain.size(), fast.size());
    TreeOrder order(fastTree.root);
    dirtree plainMemory, fastMemory;
    dirnode* plainStack = dirnodeNew(plainMemory, nullptr, nullptr, nullptr);
    dirnode* fastStack = dirnodeNew(fastMemory, nullptr, nullptr, nullptr);
    size_t at = 0;
    for (int step = 0; step < 30; ++step) {
      // A visible node of the view, the same one in both trees.
      dirnode* p = plain[at];
      const int hops = static_cast<int>(rng() % 7);
      for (int i = 0; i < hops; ++i) p = nextVisible(p);
      at = static_cast<size_t>(std::find(plain.begin(), plain.end(), p) - plain.begin());
      dirnode* f = fast[at];
      const int op = static_cast<int>(rng() % 11);
      int plainRow = 0, fastRow = 0;
      switch (op) {
        case 0:
          plainRow = foldNode(p), fastRow = foldNode(f, &order);
          break;
        case 1:
          plainRow = unfoldNode(p), fastRow = unfoldNode(f, &order);
          break;
        case 2:
          plainRow = foldCurrentLevel(p), fastRow = foldCurrentLevel(f, &order);
          break;
        case 3:
          plainRow = foldSubdirLevel(p), fastRow = foldSubdirLevel(f, &order);
          break;
        case 4:
          plainRow = foldCurrentAndSubLevels(p), fastRow = foldCurrentAndSubLevels(f, &order);
          break;
        case 5:
          plainRow = unfoldCurrentAndSubLevels(p), fastRow = unfoldCurrentAndSubLevels(f, &order);
          break;
        case 6:
          plainRow = unfoldAll(p), fastRow = unfoldAll(f, &order);
          break;
        case 7:
        case 8:
          plainRow = zoomIn(p, plainStack, plainMemory);
          fastRow = zoomIn(f, fastStack, fastMemory, &order);
          break;
        case 9:
          plainRow = zoomOut(p, plainStack), fastRow = zoomOut(f, fastStack, &order);
          break;
        default:
          plainRow = fastRow = 0;
          p = moveRight(p, plainRow), f = moveRight(f, fastRow, &order);
          at = static_cast<size_t>(std::find(plain.begin(), plain.end(), p) - plain.begin());
          ASSERT_EQ(fast[at], f);
      }
      SCOPED_TRACE(op);
      ASSERT_EQ(plainRow, fastRow);
      ASSERT_EQ(stateOf(plain, p), stateOf(fast, f));

      std::vector<VisibleNode> listed;
      ASSERT_TRUE(order.appendVisible(rootOfView(f), listed));
      std::vector<dirnode*> walked;
      for (dirnode* n = rootOfView(f);; n = nextVisible(n)) {
        walked.push_back(n);
        if (nextVisible(n) == n) break;
      }
      ASSERT_EQ(listed.size(), walked.size());
      for (size_t i = 0; i < listed.size(); ++i) {
        ASSERT_EQ(listed[i].node, walked[i]) << i;
        ASSERT_EQ(order.indexOf(walked[i]).has_value(), true);
      }
      // Depths count from the top of the whole tree, so a zoomed view's differ by its root's.
      const int32_t base = listed.front().depth;
      for (size_t i = 0; i < listed.size(); ++i)
        ASSERT_EQ(listed[i].depth - base, dirnodeDepth(walked[i])) << i;
    }
  }
}

// A node that is not in the order, or an empty order, is said, and nothing changes.
TEST(TreeOrder, NodesOutsideAreRefused) {
  SmallTree t{{"/a/b", "/c"}};
  SmallTree other{{"/a/b"}};
  TreeOrder order(t.root);
  std::vector<VisibleNode> listed;
  EXPECT_FALSE(order.indexOf(other.at("a")).has_value());
  EXPECT_FALSE(order.layout(other.root).has_value());
  EXPECT_FALSE(order.setFoldBelow(other.root, 1));
  EXPECT_FALSE(order.appendVisible(other.root, listed));
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ(other.at("a")->fold, 0);
  // Not a view root: the layout starts only from one.
  EXPECT_FALSE(order.layout(t.at("a")).has_value());
  EXPECT_EQ(order.indexOf(t.at("c")), std::optional<uint32_t>(3));

  TreeOrder none(nullptr);
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(none.indexOf(t.root).has_value());
  // Through the navigation, the links serve instead.
  foldNode(t.at("a"), &none);
  EXPECT_EQ(displayOrder(t.root), (std::vector<std::string>{"/", "a", "c"}));
}

}  // namespace
}  // namespace kel
