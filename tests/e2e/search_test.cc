// Finding a directory by name: which files are searched in which order, selection, "-j", the
// existing-directory fallback, no match, and a target that cannot be entered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "world.h"

namespace kel::e2e {
namespace {

namespace fs = std::filesystem;

class Search : public World {
 protected:
  // Makes the directories and lists them, absolute, in the main tree-data file.
  void tree(const std::vector<std::string>& dirs, const std::vector<std::string>& listedOnly = {}) {
    mkdirs(dirs);
    std::string content;
    for (const auto& d : dirs) content += at(d) + "\n";
    for (const auto& d : listedOnly) content += at(d) + "\n";
    writeFile(treeFile(), content);
  }
  std::string treeFile() const { return home() + "/treedata.kel"; }
  std::string noMatch(const std::string& name) const {
    return "Kel: No directory found matching " + name +
           "\nKel: Perhaps you need to rescan the disk or path is banned.\n";
  }
};

TEST_F(Search, SinglePerfectMatchWinsOverWildOnes) {
  tree({"work/srcold", "work/src", "tmp/srcs/x"});
  Result r = kel({"src"});
  EXPECT_EQ(r.out, "-> " + at("work/src") + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wentTo(), at("work/src"));

  r = kel({"srco"});
  EXPECT_EQ(r.out, "-> " + at("work/srcold") + "\n");
  EXPECT_EQ(wentTo(), at("work/srcold"));

  // -Q keeps the arrow line back.
  r = kel({"-Q", "SRC"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(wentTo(), at("work/src"));
}

TEST_F(Search, NoMatchSaysSoAndGoesNowhere) {
  tree({"work/src"});
  Result r = kel({"nothere"});
  EXPECT_EQ(r.out, noMatch("nothere"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(wentTo(), "");
}

TEST_F(Search, ExistingDirectoryIsEnteredWhenNothingMatches) {
  tree({"work/src"});
  mkdirs({"work/fresh"});
  Result r = kel({"fresh"}, "", at("work"));
  EXPECT_EQ(r.out, "-> fresh\n");
  EXPECT_EQ(wentTo(), at("work/fresh"));
  // A banned directory is still entered when it exists where kel runs.
  writeFile(home() + "/ban.kel", at("work/src") + "\n");
  r = kel({"src"}, "", at("work"));
  EXPECT_EQ(r.out, "-> src\n");
  EXPECT_EQ(wentTo(), at("work/src"));
}

TEST_F(Search, FilesAreSearchedInTheirOrderAndAliasesLast) {
  // Each file holds one proj; -q prints them as they are found.
  mkdirs({"rel"});
  writeFile(treeFile(), "/t/proj\n");
  writeFile(home() + "/extra.kel", "/e/proj\n");
  writeFile(at("my.kel"), "/f/proj\n/t/proj\n");
  writeFile(at("rel/rtdata.kel"), "\nproj\n");
  writeFile(home() + "/alias.kel", "proj /a/proj\n");
  Result r = kel({"-q", "+f", at("my.kel"), "+n", at("rel"), "proj"});
  const std::string found = "/t/proj\n/e/proj\n/f/proj\n/t/proj\n" + at("rel/proj") + "\n/a/proj\n";
  EXPECT_EQ(r.out.substr(0, found.size()), found);
  EXPECT_NE(r.out.find("\nPerfect match for 5 directories.\n"), std::string::npos);
  EXPECT_EQ(r.err, kNoScreen);

  // -f and -n replace the main tree-data file, which then need not exist.
  fs::remove(treeFile());
  r = kel({"-q", "-f", at("my.kel"), "proj"});
  EXPECT_EQ(r.out.substr(0, 24), "/e/proj\n/f/proj\n/t/proj\n");
  EXPECT_EQ(r.err, kNoScreen);
  r = kel({"-q", "-n", at("rel/rtdata.kel"), "-n", at("none.kel"), "proj"});
  EXPECT_EQ(r.out.substr(0, 8), "/e/proj\n");
  EXPECT_EQ(r.err, "Kel: error opening treedata-file " + at("none.kel") + "\n" + kNoScreen);

  // Without the extra file nothing is said about it.
  fs::remove(home() + "/extra.kel");
  fs::remove(home() + "/alias.kel");
  r = kel({"-f", at("my.kel"), "-o", "proj"}, "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "1  /f/proj\n2  /t/proj\n\nPerfect match for 2 directories.\n"
            "Please choose one (<Enter> to abort): ");
}

TEST_F(Search, BansDropPathsFromTreeFilesOnly) {
  tree({"tmp/proj", "tmp/proj/sub/proj", "work/proj"});
  writeFile(home() + "/ban.kel", at("TMP") + "\n");
  Result r = kel({"proj"});
  EXPECT_EQ(r.out, "-> " + at("work/proj") + "\n");
  // The same path through an alias is still offered.
  writeFile(home() + "/alias.kel", "p " + at("tmp/proj") + "\n");
  r = kel({"p"});
  EXPECT_EQ(r.out, "-> " + at("tmp/proj") + "\n");
  EXPECT_EQ(wentTo(), at("tmp/proj"));
}

class Choice : public Search {
 protected:
  void SetUp() override {
    Search::SetUp();
    tree({"b/proj", "a/proj", "c/Proj", "d/projx", "e/projy"});
  }
  // The console list of the three proj directories, in sorted order.
  std::string list() const {
    return "1  " + at("a/proj") + "\n2  " + at("b/proj") + "\n3  " + at("c/Proj") +
           "\n\nPerfect match for 3 directories.\nPlease choose one (<Enter> to abort): ";
  }
};

TEST_F(Choice, AnswersChooseByNumberOrNothing) {
  struct Case {
    std::string answer;
    std::string chosen;  // "" for no choice
  };
  const Case cases[] = {
      {"2\n", "b/proj"},    {"3 letters\n", "c/Proj"},
      {"  1\n", "a/proj"},  {"3", "c/Proj"},
      {"\n", ""},           {"", ""},
      {"0\n", ""},          {"-1\n", ""},
      {"word\n", ""},       {"4\n", ""},
      {"4294967297\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("answer '" + c.answer + "'");
    Result r = kel({"-o", "proj"}, c.answer);
    const std::string arrow = c.chosen.empty() ? "" : "-> " + at(c.chosen) + "\n";
    EXPECT_EQ(r.out, list() + arrow);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(wentTo(), c.chosen.empty() ? "" : at(c.chosen));
  }
  // -N changes nothing on the console. Without -o and without a terminal the console list is
  // used as well, after a word on why.
  Result r = kel({"-N", "proj"}, "2\n");
  EXPECT_EQ(r.out, list() + "-> " + at("b/proj") + "\n");
  EXPECT_EQ(r.err, kNoScreen);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wentTo(), at("b/proj"));
}

TEST_F(Choice, WildMatchesAreOfferedWhenNoPerfectOneExists) {
  Result r = kel({"-o", "-w", "projx"}, "1\n");
  EXPECT_EQ(r.out, "-> " + at("d/projx") + "\n");
  r = kel({"-o", "pro*"}, "5\n");
  EXPECT_EQ(r.out, "1  " + at("a/proj") + "\n2  " + at("b/proj") + "\n3  " + at("c/Proj") +
                       "\n4  " + at("d/projx") + "\n5  " + at("e/projy") +
                       "\n\nWild match for 5 directories.\n"
                       "Please choose one (<Enter> to abort): -> " +
                       at("e/projy") + "\n");
}

TEST_F(Choice, JustGoCyclesThroughTheSortedMatches) {
  struct Case {
    std::string from;
    std::string to;
  };
  const Case cases[] = {
      {"a/proj", "b/proj"}, {"b/proj", "c/Proj"}, {"c/Proj", "a/proj"}, {"d/projx", "a/proj"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("from " + c.from);
    Result r = kel({"-j", "proj"}, "", at(c.from));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(wentTo(), at(c.to));
  }
}

TEST_F(Search, StalePathLeavesTheTreeFileWithEverythingBelowIt) {
  tree({"keep", "gonex"}, {"gone", "gone/sub", "GONE/deeper/x"});
  const std::string before = readFile(treeFile());
  Result r = kel({"-k", "gone"});
  EXPECT_EQ(r.out, "-> " + at("gone") + "\n");
  EXPECT_EQ(r.err, "Kel: Cannot change to " + at("gone") + "\n");
  EXPECT_EQ(readFile(treeFile()), before);
  EXPECT_EQ(wentTo(), "");

  r = kel({"gone"});
  EXPECT_EQ(r.err, "Kel: Cannot change to " + at("gone") + "\n");
  EXPECT_EQ(readFile(treeFile()), at("keep") + "\n" + at("gonex") + "\n");
  EXPECT_EQ(wentTo(), "");
  // Now the wild match is what is left.
  r = kel({"gone"});
  EXPECT_EQ(r.out, "-> " + at("gonex") + "\n");

  // Without a main tree-data file there is nothing to take out, and none is made.
  fs::remove(treeFile());
  writeFile(at("my.kel"), at("gone") + "\n");
  r = kel({"-f", at("my.kel"), "gone"});
  EXPECT_EQ(r.err, "Kel: Cannot change to " + at("gone") + "\n");
  EXPECT_FALSE(exists(treeFile()));
}

TEST_F(Search, StalePathTakesOnlyWhatNamesNoDirectory) {
  // Directories that differ from the gone one in letter case are there still; a line too long
  // for a path buffer is no path kel can take out.
  const std::string overlong = at("x/") + std::string(1100, 'o');
  tree({"x/Proj", "x/PROJ/sub", "x/PROJ"}, {"x/proj", "x/proj/gone-too"});
  writeFile(treeFile(), readFile(treeFile()) + overlong + "\n");
  Result r = kel({"+i", "proj"});
  EXPECT_EQ(r.err,
            "Kel: error: line too long ( > 1023). Fix: increase DD_MAXDIR.\nKel: Cannot "
            "change to " +
                at("x/proj") + "\n");
  EXPECT_EQ(readFile(treeFile()),
            at("x/Proj") + "\n" + at("x/PROJ/sub") + "\n" + at("x/PROJ") + "\n" + overlong + "\n");
}

TEST_F(Search, FailedRewriteLeavesTheTreeFileWhole) {
  // Files may not grow past 512 bytes: the rewrite of a larger tree file fails on the way.
  std::vector<std::string> padding;
  for (int i = 0; i < 40; ++i) padding.push_back("pad/directory-" + std::to_string(i));
  tree(padding, {"gone", "gone/sub"});
  const std::string before = readFile(treeFile());
  ASSERT_GT(before.size(), 1024u);
  // kel runs under a shell that sets the limit and ignores the signal for passing it, so the
  // write fails with an error instead.
  const std::string real = std::getenv("KEL_BIN");
  ::setenv("KEL_BIN", "/bin/sh", 1);
  Result r = kel({"-c", "ulimit -f 1; trap '' XFSZ; exec \"$0\" \"$@\"", real, "gone"});
  ::setenv("KEL_BIN", real.c_str(), 1);
  EXPECT_EQ(r.err, "Kel: Cannot change to " + at("gone") + "\nKel: error opening tree-file " +
                       treeFile() + " for write.\n");
  EXPECT_EQ(readFile(treeFile()), before);
  std::vector<std::string> inHome;
  for (const auto& e : fs::directory_iterator(home())) inHome.push_back(e.path().filename());
  std::sort(inHome.begin(), inHome.end());
  EXPECT_EQ(inHome, (std::vector<std::string>{".treedata.kel.lock", "treedata.kel"}));
}

}  // namespace
}  // namespace kel::e2e
