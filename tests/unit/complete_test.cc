// Completing a typed name from the tree-data files and the alias file.
#include "match/complete.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace kel {
namespace {

using Names = std::vector<std::string>;
using Complete = TempDir;

TEST_F(Complete, DistinctLastComponentsThatBeginWithTheText) {
  const std::string tree = write("treedata.kel",
                                 "/\n"
                                 "/home/ann/dotfiles\n"
                                 "/home/bob/dotfiles\n"
                                 "/home/ann/Dotfiles\n"
                                 "/home/dotfiles/src\n"
                                 "/home/ann/dots and more\n"
                                 "/home/x/adot\n"
                                 "relative/dotr\r\n"
                                 "/home/ann/dot\n");
  const std::string extra = write("extra.kel", "/mnt/dotfiles\n/mnt/dotextra\n/mnt/d*t\n");
  const std::string aliases = write("alias.kel",
                                    "dotalias /home/ann\n"
                                    "dotfiles /again\n"
                                    "dotnopath\n"
                                    "dotrel relative/path\n");
  const std::string missing = dir_ + "/missing.kel";
  const std::vector<std::string> files = {tree, missing, extra};

  const std::pair<std::string, Names> cases[] = {
      {"dot", {"dotfiles", "Dotfiles", "dots and more", "dotr", "dot", "dotextra", "dotalias"}},
      {"DOTF", {"dotfiles", "Dotfiles"}},
      {"dots ", {"dots and more"}},
      {"d*", {"d*t"}},
      {"dotfiles/", {}},
      {"nothing", {}},
  };
  for (const auto& [typed, names] : cases)
    EXPECT_EQ(completeNames(typed, files, aliases, nullptr), names) << typed;
  // The empty text completes to every name, the root's empty one left out.
  EXPECT_EQ(completeNames("", {tree}, "", nullptr).size(), 7u);
}

TEST_F(Complete, BannedPathsGiveNoNames) {
  const std::string tree = write("treedata.kel",
                                 "/home/tmp/project\n"
                                 "/home/tmp/cache/projects\n"
                                 "/home/work/project\n"
                                 "/home/old/proj-old\n");
  nameset bans;
  addToNamesetArray("/home/tmp", &bans);
  addToNamesetArray("*/OLD", &bans);
  // A name is offered when any one of its paths is not banned.
  EXPECT_EQ(completeNames("proj", {tree}, "", &bans), Names{"project"});
}

TEST_F(Complete, LinesByTheLineRule) {
  // Carriage returns anywhere are dropped, a line is used up to a NUL byte, and an overlong
  // line comes in pieces of 1023 characters, each read as a line.
  const std::string longName(1100, 'q');
  const std::string tree =
      write("treedata.kel", std::string("/a/q\rx\n/b/qy\0zz\n/c/", 19) + longName + "\n/d/qlast");
  const Names names = completeNames("q", {tree}, "", nullptr);
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "qx");
  EXPECT_EQ(names[1], "qy");
  EXPECT_EQ(names[2], std::string(1020, 'q'));
  EXPECT_EQ(names[3], std::string(80, 'q'));
  EXPECT_EQ(names[4], "qlast");
}

}  // namespace
}  // namespace kel
