// "kel -gd": every tree-data file of the run printed as one tree; "kel -g" without a terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "world.h"

namespace kel::e2e {
namespace {

class Dump : public World {
 protected:
  std::string treeFile() const { return home() + "/treedata.kel"; }
  // The output and the run's other traces: no directory change, nothing on standard error.
  void expectDump(const Result& r, const std::string& out) {
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(wentTo(), "");
  }
};

TEST_F(Dump, WorkedExample) {
  writeFile(treeFile(), "c:/a\nc:/b/x\nc:/b/y\nd:/z\n");
  expectDump(kel({"-gd"}),
             " / -+- c: -+- a \n"
             "    |      `- b -+- x \n"
             "    |            `- y \n"
             "    `- d: --- z \n");
  EXPECT_EQ(readFile(treeFile()), "c:/a\nc:/b/x\nc:/b/y\nd:/z\n");
}

// The main, extra, "+f" and "+n" files in one tree: paths sorted in byte order (upper case
// first, a before a-b because /w/a itself is listed), a repeat across files and a path that is a
// prefix of another add no nodes, and a relative file's lines stand as they are.
TEST_F(Dump, AllFilesInOneTree) {
  mkdirs({"rel"});
  writeFile(treeFile(), "/w/a/x\n/w/DOS\n");
  writeFile(home() + "/extra.kel", "/w/a-b\n/w//a/x/\n");
  writeFile(at("more.kel"), "/w/a\r\n/w/dos\n\n/v\n");
  writeFile(at("rel/rtdata.kel"), "proj/sub\n");
  expectDump(kel({"-gd", "+f", "more.kel", "+n", "rel"}),
             " / -+- v \n"
             "    |- w -+- DOS \n"
             "    |     |- a --- x \n"
             "    |     |- a-b \n"
             "    |     `- dos \n"
             "    `- proj --- sub \n");
}

TEST_F(Dump, FileOptionReplacesTheMainFile) {
  writeFile(treeFile(), "/main\n");
  writeFile(at("my.kel"), "/s/a/x\n/s/a-b\n");
  // Without /s/a itself, a-b sorts before a/x.
  expectDump(kel({"-gd", "-f", "my.kel"}),
             " / --- s -+- a-b \n" + std::string(10, ' ') + "`- a --- x \n");
  // Nothing to read leaves the root alone.
  expectDump(kel({"-gd", "-f", "missing.kel"}), " / \n");
}

TEST_F(Dump, FailedWriteIsReported) {
  writeFile(treeFile(), "/a/b\n");
  const char* bin = std::getenv("KEL_BIN");
  ASSERT_NE(bin, nullptr);
  const std::string err = at("err.txt");
  const std::string command = "KELHOME='" + home() + "' HOME='" + home() + "' '" + bin +
                              "' -gd > /dev/full 2> '" + err + "'";
  const int status = std::system(command.c_str());
  EXPECT_EQ(readFile(err), "Kel: error writing standard output: No space left on device\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// The browser needs the terminal: without one it says so and enters nothing. A single match needs
// no choice, and so no screen.
TEST_F(Dump, BrowserWithoutATerminal) {
  mkdirs({"a/src", "b/src"});
  writeFile(treeFile(), at("a/src") + "\n" + at("b/src") + "\n");
  for (const auto& args : {std::vector<std::string>{"-g"}, {"-g", "src"}, {"-gd", "src"}}) {
    SCOPED_TRACE(args.back());
    const Result r = kel(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kNoScreen);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(wentTo(), "");
  }
  writeFile(treeFile(), at("b/src") + "\n");
  const Result single = kel({"-g", "src"});
  EXPECT_EQ(single.out, "-> " + at("b/src") + "\n");
  EXPECT_EQ(single.status, 0);
  EXPECT_EQ(wentTo(), at("b/src"));
}

}  // namespace
}  // namespace kel::e2e
