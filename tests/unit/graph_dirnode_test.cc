// The node record: its child array, copies and releases, and the walks along its links.
#include <gtest/gtest.h>

#include "graph/dirnode.h"

namespace kel {
namespace {

class Dirnode : public ::testing::Test {
 protected:
  // A node named `name` below parent (appended and linked to its elder sibling), or a root.
  dirnode* make(const char* name, dirnode* parent = nullptr) {
    dirnode* elder = parent != nullptr && parent->size > 0 ? parent->subdirs.back() : nullptr;
    dirnode* n = dirnodeNew(memory, parent, elder, nullptr);
    setNameOfDirnode(memory.keep(name), n);
    if (elder != nullptr) elder->down = n;
    addToDirnode(n, parent);
    return n;
  }
  dirtree memory;
};

TEST_F(Dirnode, NullAndFreshNodes) {
  EXPECT_EQ(getSizeOfDirnode(nullptr), 0);
  EXPECT_TRUE(isEmptyDirnode(nullptr));
  EXPECT_FALSE(dirnodeHasName(nullptr));
  EXPECT_EQ(getElementAtDirnode(0, nullptr), nullptr);
  EXPECT_EQ(dirnodeRoot(nullptr), nullptr);
  EXPECT_EQ(copyDirnode(memory, nullptr, true), nullptr);
  setFoldOfDirnode(1, nullptr);
  addToDirnode(nullptr, nullptr);
  removeElementAtDirnode(0, nullptr, true, true);

  dirnode* n = dirnodeNew(memory, nullptr, nullptr, nullptr);
  EXPECT_FALSE(dirnodeHasName(n));
  EXPECT_FALSE(dirnodeHasSubdirs(n));
  EXPECT_EQ(dirnodeRoot(n), n);
  EXPECT_EQ(dirnodeFirstSibling(n), n);
}

TEST_F(Dirnode, ChildArray) {
  dirnode* root = make("/");
  dirnode* a = make("a", root);
  dirnode* b = make("b", root);
  dirnode* c = make("c", root);
  dirnode* b1 = make("b1", b);
  make("b11", b1);
  EXPECT_EQ(getElementAtDirnode(-1, root), nullptr);
  EXPECT_EQ(getElementAtDirnode(3, root), nullptr);
  EXPECT_EQ(dirnodeRoot(b1), root);
  EXPECT_EQ(dirnodeFirstSibling(c), a);
  EXPECT_EQ(dirnodeLastSibling(a), c);

  removeElementAtDirnode(3, root, true, true);
  removeElementAtDirnode(-1, root, true, true);
  EXPECT_EQ(root->size, 3);
  // Removing b takes its subtree out of use; a and c keep their links to b until the tree code
  // mends them.
  removeElementAtDirnode(1, root, true, true);
  EXPECT_EQ(root->size, 2);
  EXPECT_EQ(getElementAtDirnode(1, root), c);
  EXPECT_EQ(a->down, b);
  EXPECT_EQ(c->up, b);
  EXPECT_EQ(b->size, 0);
  EXPECT_EQ(b1->size, 0);

  insertElementAtDirnode(b, 1, root);
  EXPECT_EQ(getElementAtDirnode(1, root), b);
  putElementAtDirnode(b1, 5, root);
  EXPECT_EQ(root->size, 6);
  EXPECT_EQ(getElementAtDirnode(4, root), nullptr);
  setSizeOfDirnode(root, 2);
  EXPECT_EQ(getElementAtDirnode(1, root), b);
  setSizeOfDirnode(root, 0);
  EXPECT_TRUE(isEmptyDirnode(root));
  EXPECT_EQ(nameOf(b), "b");  // a dropped slot leaves its child alone
}

TEST_F(Dirnode, Copies) {
  dirnode* root = make("/");
  dirnode* a = make("a", root);
  make("a1", a);
  a->fold = 1;
  a->x = 6;

  dirnode* deep = copyDirnode(memory, a, true);
  EXPECT_EQ(deep->name, "a");
  EXPECT_NE(deep->name.data(), a->name.data());
  EXPECT_EQ(deep->parent, root);  // links are copied as they stand
  EXPECT_EQ(deep->fold, 1);
  EXPECT_EQ(deep->x, 6);
  ASSERT_EQ(deep->size, 1);
  EXPECT_NE(deep->subdirs[0], a->subdirs[0]);
  EXPECT_EQ(deep->subdirs[0]->name, "a1");

  dirnode* shallow = copyDirnode(memory, a, false);
  EXPECT_EQ(shallow->name.data(), a->name.data());
  EXPECT_EQ(shallow->subdirs[0], a->subdirs[0]);
  // Releasing the shallow copy without deep leaves the shared children in use.
  freeDirnode(shallow, false);
  EXPECT_EQ(shallow->size, 0);
  EXPECT_EQ(a->size, 1);
}

}  // namespace
}  // namespace kel
