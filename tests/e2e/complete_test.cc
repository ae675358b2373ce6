// Completion through the environment: what the shells' completion functions see.
#include <gtest/gtest.h>

#include "world.h"

namespace kel::e2e {
namespace {

using Completion = World;

TEST_F(Completion, NamesFromTheIndexAndOptionsWithDescriptions) {
  writeFile(home() + "/treedata.kel", at("tree/dotfiles") + "\n" + at("tree/banned/dotban") + "\n");
  writeFile(home() + "/extra.kel", "/mnt/Dotextra\n");
  writeFile(home() + "/alias.kel", "dotal /somewhere\n");
  writeFile(home() + "/ban.kel", at("tree/banned") + "\n");
  Result r = kel({"-c", "/"}, "", "", {{"KEL_COMPLETE", "dot"}});
  // The banned tree's dotban is left out, Dotextra shows that letter case is not matched, and
  // names come in index, extra-file, alias-file order.
  EXPECT_EQ(r.out, "dotfiles\nDotextra\ndotal\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);

  // Options are offered by prefix, each as the option, a tab and its description: "-r" yields both
  // -r and -rmtree.
  r = kel({}, "", "", {{"KEL_COMPLETE", "-r"}});
  EXPECT_EQ(r.out,
            "-r\tremove an empty directory\n-rmtree\tremove a directory tree, after asking\n");
  EXPECT_NE(kel({}, "", "", {{"KEL_COMPLETE", "--"}}).out.find("--version\t"), std::string::npos);
  EXPECT_EQ(kel({}, "", "", {{"KEL_COMPLETE", "+i"}}).out, "+i\tregard letter case\n");
}

TEST_F(Completion, NamesThatWouldBeOptionsAreLeftOut) {
  // Names starting with '-', '+' or '=' would be read back as options, so only the plain name
  // survives.
  writeFile(home() + "/treedata.kel", "/a/-notes\n/a/+plus\n/a/=eq\n/a/notes\n");
  EXPECT_EQ(kel({}, "", "", {{"KEL_COMPLETE", ""}}).out, "notes\n");
}

TEST_F(Completion, ChangesNothing) {
  // No index is built, no directory handed over, no stack written, the arguments ignored.
  Result r = kel({"-s", "-l"}, "alias\n", "", {{"KEL_COMPLETE", ""}});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
  // Each file checked here would exist had the -s scan, the -l alias or the hand-off to the shell
  // gone ahead.
  EXPECT_FALSE(exists(home() + "/treedata.kel"));
  EXPECT_FALSE(exists(home() + "/alias.kel"));
  EXPECT_FALSE(exists(home() + "/stack.kel"));
  EXPECT_FALSE(exists(goFile()));
}

}  // namespace
}  // namespace kel::e2e
