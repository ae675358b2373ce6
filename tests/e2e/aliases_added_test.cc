// Aliases and the options that append the current directory to a data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "world.h"

namespace kel::e2e {
namespace {

namespace fs = std::filesystem;

using AliasRuns = World;

TEST_F(AliasRuns, EnteredAliasTakesUsThere) {
  mkdirs({"work/deep/project"});
  writeFile(home() + "/treedata.kel", "");
  const std::string aliasFile = home() + "/alias.kel";
  Result r = kel({"-l", "wp"}, "proj\n", at("work/deep/project"));
  EXPECT_EQ(r.out, "Kel: Enter alias for current directory: Kel: " + at("work/deep/project") +
                       " added to aliasfile " + aliasFile + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(aliasFile), "proj " + at("work/deep/project") + "\n");
  EXPECT_EQ(wentTo(), "");  // -l ends the run: "wp" is not searched

  for (const char* typed : {"proj", "/proj"}) {
    SCOPED_TRACE(typed);
    r = kel({typed});
    EXPECT_EQ(r.out, "-> " + at("work/deep/project") + "\n");
    EXPECT_EQ(wentTo(), at("work/deep/project"));
  }
  r = kel({"Proj"});
  EXPECT_EQ(r.out,
            "Kel: No directory found matching Proj\n"
            "Kel: Perhaps you need to rescan the disk or path is banned.\n");

  // An empty answer, or none, writes nothing.
  for (const char* answer : {"\n", ""}) {
    r = kel({"-l"}, answer, at("work"));
    EXPECT_EQ(r.out, "Kel: Enter alias for current directory: ");
    EXPECT_EQ(readFile(aliasFile), "proj " + at("work/deep/project") + "\n");
  }
}

TEST_F(AliasRuns, AliasFileThatCannotBeWritten) {
  fs::create_directory(home() + "/alias.kel");
  Result r = kel({"-l"}, "x\n");
  EXPECT_EQ(r.out, "Kel: Enter alias for current directory: ");
  EXPECT_EQ(r.err, "Kel: error opening file " + home() + "/alias.kel for write.\n");
}

TEST_F(AliasRuns, MalformedLinesNeverMatch) {
  mkdirs({"real"});
  writeFile(home() + "/treedata.kel", "");
  // "my proj" was typed with a blank; "proj" alone must not find the rest of that line.
  writeFile(home() + "/alias.kel", "my proj " + at("real") + "\nempty\nproj\n");
  for (const char* typed : {"my", "proj", "empty"}) {
    SCOPED_TRACE(typed);
    Result r = kel({typed});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(wentTo(), "");
  }
}

TEST_F(AliasRuns, TwoAliasesOfOneWordAreAChoice) {
  mkdirs({"one", "two"});
  writeFile(home() + "/treedata.kel", at("two") + "\n");
  writeFile(home() + "/alias.kel", "w " + at("two") + "\nw " + at("one") + "\n");
  Result r = kel({"-o", "w"}, "\n");
  EXPECT_EQ(r.out, "1  " + at("one") + "\n2  " + at("two") +
                       "\n\nPerfect match for 2 directories.\n"
                       "Please choose one (<Enter> to abort): ");
  // With -w the aliases' paths are wild matches.
  r = kel({"-o", "-w", "w"}, "\n");
  EXPECT_NE(r.out.find("\nWild match for 2 directories.\n"), std::string::npos);
}

using AddedPaths = World;

TEST_F(AddedPaths, OptionsAppendTheCurrentDirectoryAndGoNowhere) {
  mkdirs({"a/b"});
  const std::string tree = home() + "/treedata.kel";
  const std::string extra = home() + "/extra.kel";
  const std::string ban = home() + "/ban.kel";
  writeFile(tree, "");
  auto added = [](const std::string& path, const std::string& file) {
    return "Kel: " + path + " added to file " + file + "\n";
  };
  // Every ancestor down to the top-level directory, nearest first.
  std::string ancestors;
  std::string ancestorLines;
  for (std::string p = at("a"); p.rfind('/') != 0; p.resize(p.rfind('/'))) {
    ancestors += added(p, extra);
    ancestorLines += p + "\n";
  }
  const std::string top = at("a").substr(0, at("a").find('/', 1));
  ancestors += added(top, extra);
  ancestorLines += top + "\n";

  Result r = kel({"-a", "-ee"}, "", at("a/b"));
  EXPECT_EQ(r.out, added(at("a/b"), tree) + added(at("a/b"), extra) + ancestors);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(wentTo(), "");
  EXPECT_EQ(readFile(tree), at("a/b") + "\n");
  EXPECT_EQ(readFile(extra), at("a/b") + "\n" + ancestorLines);

  // The ban list is read before any option acts: this run still finds a/b, the next does not
  // (and enters the b it finds where it runs).
  r = kel({"-b", "b"}, "", at("a/b"));
  EXPECT_EQ(r.out, added(at("a/b"), ban) + "-> " + at("a/b") + "\n");
  EXPECT_EQ(readFile(ban), at("a/b") + "\n");
  EXPECT_EQ(wentTo(), at("a/b"));
  r = kel({"b"}, "", at("a"));
  EXPECT_EQ(r.out, "-> b\n");
}

// Ban lines are patterns: a banned directory whose name holds wildcard characters covers
// itself and what lies below it, never its siblings.
TEST_F(AddedPaths, BanningANameWithWildcardCharactersBansOnlyThatDirectory) {
  struct Case {
    std::string name, sibling, line;
  };
  const Case cases[] = {
      {"x*", "xylophone", "x\\*"},
      {"x?", "xa", "x\\?"},
      {"[x]", "x", "\\[x]"},
      {"y\\", "yz", "y\\\\"},
  };
  std::string tree;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string sub = "w/" + cases[i].name + "/sub" + std::to_string(i);
    mkdirs({sub, "w/" + cases[i].sibling});
    tree += at("w/" + cases[i].name) + "\n" + at(sub) + "\n" + at("w/" + cases[i].sibling) + "\n";
  }
  writeFile(home() + "/treedata.kel", tree);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string ban = home() + "/ban.kel";
    Result r = kel({"-b"}, "", at("w/" + c.name));
    EXPECT_EQ(r.out, "Kel: " + at("w/" + c.name) + " added to file " + ban + "\n");
    EXPECT_EQ(readFile(ban), at("w/") + c.line + "\n") << c.name;
    EXPECT_EQ(kel({c.sibling}).out, "-> " + at("w/" + c.sibling) + "\n") << c.name;
    const std::string sub = "sub" + std::to_string(i);
    EXPECT_EQ(kel({sub}).out.rfind("Kel: No directory found matching " + sub + "\n", 0), 0u)
        << c.name;
    fs::remove(ban);
  }
}

// A data file edited by hand may lack its last line feed: what is appended goes on a line of
// its own, and the line before it stays as it was.
TEST_F(AddedPaths, AnAppendNeverJoinsTheLastLineOfAFile) {
  mkdirs({"a/b", "old"});
  const std::string tree = home() + "/treedata.kel";
  const std::string alias = home() + "/alias.kel";
  writeFile(tree, at("old"));
  writeFile(alias, "o " + at("old"));
  Result r = kel({"-a"}, "", at("a/b"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(tree), at("old") + "\n" + at("a/b") + "\n");
  r = kel({"-l"}, "ab\n", at("a/b"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(alias), "o " + at("old") + "\nab " + at("a/b") + "\n");
  // Both lines are found again.
  EXPECT_EQ(kel({"old"}).out, "-> " + at("old") + "\n");
  EXPECT_EQ(kel({"o"}).out, "-> " + at("old") + "\n");
  EXPECT_EQ(kel({"b"}).out, "-> " + at("a/b") + "\n");
}

TEST_F(AddedPaths, FileThatCannotBeOpened) {
  fs::create_directory(home() + "/treedata.kel");
  // "-f" keeps the run from trying to build the unreadable main file.
  Result r = kel({"-a", "-f", "other.kel"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Kel: error opening file " + home() + "/treedata.kel for write.\n");
}

}  // namespace
}  // namespace kel::e2e
