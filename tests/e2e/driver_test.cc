// The command line as a user meets it: start-up, options, texts, going home and "-c".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "world.h"

namespace kel::e2e {
namespace {

using Driver = World;

// Reads a file of expected output from the directory named by KEL_E2E_EXPECTED, so long texts such
// as the usage screen are compared whole instead of being restated in a test.
std::string expected(const std::string& name) {
  return World::readFile(std::string(KEL_E2E_EXPECTED) + "/" + name);
}

// The empty tree-data file is written first, so the run finds an existing main file; with no name
// kel prints the arrow to the home, exits 0 and hands the home to the shell.
TEST_F(Driver, NoArgumentsGoesHome) {
  writeFile(home() + "/treedata.kel", "");
  Result r = kel({});
  EXPECT_EQ(r.out, "-> " + home() + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wentTo(), home());
}

// KELHOME is checked before HOME. When KELHOME is unset, HOME is used with its trailing slashes
// dropped, so "userhome//" ends up as the userhome path.
TEST_F(Driver, HomeComesFromKelhomeThenHome) {
  mkdirs({"kelhome", "userhome"});
  kel({}, "", "", {{"KELHOME", at("kelhome")}, {"HOME", at("userhome")}});
  EXPECT_EQ(wentTo(), at("kelhome"));
  kel({}, "", "", {{"KELHOME", std::nullopt}, {"HOME", at("userhome") + "//"}});
  EXPECT_EQ(wentTo(), at("userhome"));
  // A variable that is set counts even when empty: the home directory is then "/". (With -f
  // the main tree-data file, /treedata.kel, is not built by scanning the whole disk.)
  const std::vector<std::string> noMainTree = {"-f", at("none.kel")};
  Result r = kel(noMainTree, "", "", {{"KELHOME", ""}, {"HOME", at("userhome")}});
  EXPECT_EQ(r.out, "-> /\n");
  EXPECT_EQ(wentTo(), "/");
  r = kel(noMainTree, "", "", {{"KELHOME", std::nullopt}, {"HOME", std::nullopt}});
  EXPECT_EQ(r.out, "-> /\n");
  EXPECT_EQ(wentTo(), "/");
}

// Direct mode enters the name as given, even with a blank or a leading "@": the arrow echoes the
// name as typed, while the hand-off file holds the full path.
TEST_F(Driver, DirectCdEntersAnExistingDirectoryWithoutSearching) {
  mkdirs({"tree/with space", "tree/@types"});
  for (const char* name : {"tree/with space", "tree/@types"}) {
    Result r = kel({"-c", name});
    EXPECT_EQ(r.out, "-> " + std::string(name) + "\n") << name;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(wentTo(), at(name));
  }
  // The "./" step and the trailing slash are gone from the path handed off, and no main tree-data
  // file is created because -c does not search.
  Result r = kel({"-c", at("tree") + "/./with space/"});
  EXPECT_EQ(r.out, "-> " + at("tree/with space") + "\n");
  EXPECT_EQ(wentTo(), at("tree/with space"));
  EXPECT_FALSE(exists(home() + "/treedata.kel"));
}

// Each spelling, including the longer -Quiet and -jx, still changes directory but prints nothing
// on standard output.
TEST_F(Driver, QuieterAndJustGoDropTheArrowLine) {
  mkdirs({"a"});
  for (const char* flag : {"-Q", "-j", "-Quiet", "-jx"}) {
    Result r = kel({flag, "-c", "a"});
    EXPECT_EQ(r.out, "") << flag;
    EXPECT_EQ(wentTo(), at("a")) << flag;
  }
}

TEST_F(Driver, ANameThatMatchesNothingGivesTheNoMatchMessage) {
  writeFile(home() + "/treedata.kel", "");
  Result r = kel({"-c", "nowhere"});
  EXPECT_EQ(r.out,
            "Kel: No directory found matching nowhere\n"
            "Kel: Perhaps you need to rescan the disk or path is banned.\n");
  // A failed search ends with status 1 and leaves no hand-off file for the shell.
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(exists(goFile()));
}

TEST_F(Driver, OnlyTheLastNameCountsAndGTakesNoValue) {
  writeFile(home() + "/treedata.kel", "");
  // Each case pairs the arguments with the name kel must report: a later bare name replaces an
  // earlier one, "-G" and "-GN" take no value so "x" stays a name, and a trailing backslash is
  // kept.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"foo", "bar"}, "bar"}, {{"-G", "x", "foo"}, "foo"},     {{"-G", "x"}, "x"},
      {{"-GN", "x"}, "x"},     {{"-x", "y", "foo\\"}, "foo\\"},
  };
  for (const auto& [args, name] : cases) {
    Result r = kel(args);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Kel: No directory found matching " + name)
        << args[0];
  }
}

TEST_F(Driver, AnExistingDirectoryIsEnteredWhenNothingElseMatches) {
  writeFile(home() + "/treedata.kel", "");
  mkdirs({"fresh/sub"});
  // The tree-data file is empty, so "sub" is found only as a directory below the working
  // directory; the arrow shows it as typed.
  Result r = kel({"sub"}, "", at("fresh"));
  EXPECT_EQ(r.out, "-> sub\n");
  EXPECT_EQ(wentTo(), at("fresh/sub"));
}

TEST_F(Driver, UnknownOptionsPrintTheUsageTextAndEndTheRun) {
  mkdirs({"a"});
  // The list includes a non-ASCII byte and "-~". By the status check below, only "-h" and "-help",
  // whose second character is 'h', exit 0; the rest exit 2.
  for (const char* opt : {"-h", "-u", "-t", "-y", "-help", "-?", "-\xe9", "-~"}) {
    Result r = kel({opt, "-c", "a"});
    EXPECT_EQ(r.out, expected("usage.txt")) << opt;
    EXPECT_EQ(r.err, "");
    // Only help was asked for.
    EXPECT_EQ(r.status, opt[1] == 'h' ? 0 : 2) << opt;
    EXPECT_FALSE(exists(goFile())) << opt;
  }
  // A known option letter as the last argument is no usage request.
  EXPECT_NE(kel({"-x"}).out, expected("usage.txt"));
}

TEST_F(Driver, VersionAndLicenceTexts) {
  Result v = kel({"-v", "-c", "/"});
  // Only the text before "See also" is compared exactly; the rest is checked by the find below.
  // "-V" must print the same text.
  EXPECT_EQ(v.out.substr(0, v.out.find("See also")),
            "kel 3.1.1 (May 20 2003) - Kelroam\n"
            "Chdir for Dos and Unix.\n"
            "\n"
            "Linux 64 bit version.\n"
            "Interface: ncurses 6.4\n");
  EXPECT_NE(v.out.find("See also file kel.txt\n\n"), std::string::npos);
  EXPECT_EQ(kel({"-V"}).out, v.out);
  EXPECT_FALSE(exists(goFile()));

  Result l = kel({"-L"});
  // The licence text is the two banner lines followed by the LICENSE file from the source tree,
  // byte for byte.
  EXPECT_EQ(l.out, "kel 3.1.1 (May 20 2003) - Kelroam\nChdir for Dos and Unix.\n" +
                       readFile(std::string(KEL_SOURCE_DIR) + "/LICENSE"));
  EXPECT_EQ(l.err, "");
}

TEST_F(Driver, AliasEntryAppendsTheCurrentDirectory) {
  mkdirs({"work/proj"});
  // Only the first input line is the alias; "more input" is left unread. Entries take the form
  // "alias path".
  Result r = kel({"-l", "-c", "/"}, "proj\nmore input\n", at("work/proj"));
  EXPECT_EQ(r.out, "Kel: Enter alias for current directory: Kel: " + at("work/proj") +
                       " added to aliasfile " + home() + "/alias.kel\n");
  EXPECT_FALSE(exists(goFile()));
  // An answer without a line feed keeps its last character.
  kel({"-l"}, "pr", at("work"));
  EXPECT_EQ(readFile(home() + "/alias.kel"),
            "proj " + at("work/proj") + "\npr " + at("work") + "\n");
  // An empty answer or none at all writes nothing.
  kel({"-l"}, "\n", at("work"));
  kel({"-l"}, "", at("work"));
  EXPECT_EQ(readFile(home() + "/alias.kel"),
            "proj " + at("work/proj") + "\npr " + at("work") + "\n");
}

TEST_F(Driver, AliasFileThatCannotBeWritten) {
  writeFile(at("not-a-dir"), "");
  // KELHOME names a regular file, so alias.kel below it cannot be opened; the run reports this and
  // exits 1.
  Result r = kel({"-l"}, "x\n", "", {{"KELHOME", at("not-a-dir")}});
  EXPECT_EQ(r.err, "Kel: error opening file " + at("not-a-dir") + "/alias.kel for write.\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Driver, OverlongNamesAreSearchedWhole) {
  std::string name(3000, 'n');
  writeFile(home() + "/treedata.kel", "");
  // The 3000-character name is searched and reported in full, not cut to a buffer size.
  Result r = kel({name});
  EXPECT_EQ(r.out, "Kel: No directory found matching " + name +
                       "\nKel: Perhaps you need to rescan the disk or path is banned.\n");
}

TEST_F(Driver, AGoFileThatCannotBeWrittenIsReported) {
  mkdirs({"a"});
  // The hand-off file lies under a missing directory: the arrow is still printed, then the write
  // error goes to standard error.
  Result r = kel({"-c", "a"}, "", "", {{"KELGOFILE", at("missing/go")}});
  EXPECT_EQ(r.out, "-> a\n");
  EXPECT_EQ(r.err, "Kel: error opening file " + at("missing/go") + " for write.\n");
}

}  // namespace
}  // namespace kel::e2e
