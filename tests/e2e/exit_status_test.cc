// The exit status a script sees: 0 when the run did what was asked, 1 when it entered no
// directory it was to enter or a job failed, 2 for an option kel does not know. And the two
// mends that come with it: a refused alias, and the shell sent out of a removed directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "world.h"

namespace kel::e2e {
namespace {

namespace fs = std::filesystem;

class ExitStatus : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    mkdirs({"w/src", "w/lib/src", "w/empty", "w/full/x", "w/gone"});
    writeFile(at("w/full/file"), "");
    std::string tree;
    for (const char* d : {"w/src", "w/lib/src", "w/empty", "w/gone"}) tree += at(d) + "\n";
    writeFile(home() + "/treedata.kel", tree);
    fs::remove(at("w/gone"));
    writeFile(at("not-a-dir"), "");
  }
};

TEST_F(ExitStatus, Table) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::map<std::string, std::optional<std::string>> env = {};
  };
  const std::string unwritable = at("not-a-dir");
  const Case cases[] = {
      {"going home", {}, "", 0},
      {"a single match", {"empty"}, "", 0},
      {"a choice", {"-o", "src"}, "1\n", 0},
      {"direct mode", {"-c", "w/empty"}, "", 0},
      {"no match", {"nothere"}, "", 1},
      {"a cancelled choice", {"-o", "src"}, "\n", 1},
      {"an invalid choice", {"-o", "src"}, "7\n", 1},
      {"a match that is gone", {"gone"}, "", 1},
      {"a cancelled stack choice", {"="}, "\n", 1},
      {"no hand-off file", {"-c", "w/src"}, "", 1, {{"KELGOFILE", at("missing/go")}}},
      {"scan", {"-S", "w"}, "", 0},
      {"scan of a missing path", {"-S", "missing"}, "", 1},
      {"scan of a home that is a file", {"-s"}, "", 1, {{"KELHOME", unwritable}}},
      {"make", {"-m", "w/new"}, "", 0},
      {"make an existing directory", {"-m", "w/src"}, "", 1},
      {"remove", {"-r", "w/new"}, "", 0},
      {"remove a full directory", {"-r", "w/full"}, "", 1},
      {"remove a missing directory", {"-r", "w/missing"}, "", 1},
      {"declined removal", {"-rmtree", "w/full"}, "n\n", 0},
      {"add", {"-a"}, "", 0},
      {"add that cannot write", {"-e"}, "", 1, {{"KELHOME", unwritable}}},
      {"ban that cannot write", {"-b"}, "", 1, {{"KELHOME", unwritable}}},
      {"alias", {"-l"}, "here\n", 0},
      {"no alias given", {"-l"}, "\n", 0},
      {"alias with a blank", {"-l"}, "my proj\n", 1},
      {"a failed job before a good jump", {"-m", "w/src", "empty"}, "", 1},
      {"help", {"-h"}, "", 0},
      {"long help", {"--help"}, "", 0},
      {"version", {"-v"}, "", 0},
      {"long version", {"--version"}, "", 0},
      {"licence", {"-L"}, "", 0},
      {"unknown option", {"-y"}, "", 2},
      {"unknown long option", {"--frobnicate"}, "", 2},
      {"the bare double dash", {"--"}, "", 2},
      {"an option kel does not carry out", {"-u", "ann"}, "", 2},
      {"unknown option after a failed job", {"-m", "w/src", "-y"}, "", 2},
  };
  for (const auto& c : cases) {
    Result r = kel(c.args, c.input, "", c.env);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    wentTo();
  }
  EXPECT_EQ(readFile(home() + "/alias.kel"), "here " + root() + "\n");
}

TEST_F(ExitStatus, TheVersionAndHelpTextsInLongForm) {
  EXPECT_EQ(kel({"--version"}).out, kel({"-v"}).out);
  EXPECT_EQ(kel({"--help"}).out, kel({"-h"}).out);
  EXPECT_EQ(kel({"--frobnicate"}).out, kel({"-h"}).out);
}

TEST_F(ExitStatus, AnAliasWithABlankOrATabIsRefused) {
  for (const char* alias : {"my proj", "tab\there", " lead"}) {
    Result r = kel({"-l"}, std::string(alias) + "\n", at("w/src"));
    EXPECT_EQ(r.out, "Kel: Enter alias for current directory: ");
    EXPECT_EQ(r.err, "Kel: error: the alias \"" + std::string(alias) +
                         "\" holds a blank or a tab, not added.\n");
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_FALSE(exists(home() + "/alias.kel"));
}

TEST_F(ExitStatus, RemovingTheShellsDirectorySendsItToTheNearestThatExists) {
  mkdirs({"w/proj/deep/er"});
  // The directory the run started in, and one above it.
  Result r = kel({"-r", "."}, "", at("w/proj/deep/er"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wentTo(), at("w/proj/deep"));
  r = kel({"-rmtree", at("w/proj")}, "y\n", at("w/proj/deep"));
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(exists(at("w/proj")));
  EXPECT_EQ(wentTo(), at("w"));
  // A removal elsewhere, or one declined, leaves the shell where it is.
  r = kel({"-r", at("w/empty")}, "", at("w/src"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wentTo(), "");
  mkdirs({"w/keep/in"});
  r = kel({"-rmtree", at("w/keep")}, "n\n", at("w/keep/in"));
  EXPECT_EQ(wentTo(), "");
  // A directory entered in the same run is where the shell goes.
  mkdirs({"w/tmp"});
  r = kel({"-r", ".", "-c", at("w/src")}, "", at("w/tmp"));
  EXPECT_EQ(wentTo(), at("w/src"));
}

}  // namespace
}  // namespace kel::e2e
