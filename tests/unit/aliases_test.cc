// The alias file and appending the current directory to a data file.
#include "match/aliases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/platform.h"
#include "test_platform.h"
#include "test_util.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

using Aliases = TempDir;

// Gathers what one scanAliasFile call yields: the two name sets it adds to, and all it printed to
// stdout and stderr.
struct Lookup {
  nameset perfect;
  nameset wild;
  std::string out;
  std::string err;
};

// Captures both streams around the scan so each test can assert exactly what was printed. The sets
// in l are added to, not cleared, so entries put there beforehand stay and take part in duplicate
// checks.
void lookUp(Lookup& l, const std::string& name, const std::string& file, bool quiet = true,
            bool wildOnly = false) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  scanAliasFile(name, file, &l.perfect, &l.wild, quiet, wildOnly);
  l.out = ::testing::internal::GetCapturedStdout();
  l.err = ::testing::internal::GetCapturedStderr();
}

TEST_F(Aliases, LookUpTable) {
  const std::string alias255(255, 'k');
  const std::string file = write("alias.kel",
                                 "proj /work/proj\n"
                                 "  proj    /work/proj two  \n"
                                 "Proj /work/Proj3\n"
                                 "other c:/x/other\r\n"
                                 "tabbed\t/work/tabbed\n"
                                 "lonely\n"
                                 "lonely   \r\n"
                                 "my proj /work/myproj\n"
                                 "rel some/relative\n"
                                 "\n\n" +
                                     alias255 + " /work/k255\n" + alias255 + "k /work/k256\n" +
                                     "crlf /work/crlf\r\n" + "last /work/last");
  struct Case {
    std::string name;
    Paths perfect;
  };
  // Per the expectations: a leading "/" on the name is ignored, case is significant, a trailing CR
  // is dropped but trailing spaces stay in the path, and a 255-character alias still matches while
  // a 256-character one never does.
  const Case cases[] = {
      {"proj", {"/work/proj", "/work/proj two  "}},
      {"/proj", {"/work/proj", "/work/proj two  "}},
      {"Proj", {"/work/Proj3"}},
      {"PROJ", {}},
      {"other", {"c:/x/other"}},
      {"tabbed", {"/work/tabbed"}},
      // Lines that do not follow the form never match.
      {"lonely", {}},
      {"my", {}},
      {"rel", {}},
      {alias255, {"/work/k255"}},
      {alias255 + "k", {}},
      {"crlf", {"/work/crlf"}},
      {"last", {"/work/last"}},
      {"missing", {}},
  };
  for (const auto& c : cases) {
    // Cut to 20 characters so the 255- and 256-character names do not flood the trace.
    SCOPED_TRACE("name " + c.name.substr(0, 20));
    Lookup l;
    lookUp(l, c.name, file);
    EXPECT_EQ(pathsOf(l.perfect), c.perfect);
    // Without wildOnly every found path goes to the perfect set, never the wild one.
    EXPECT_EQ(pathsOf(l.wild), Paths{});
    EXPECT_EQ(l.out, "");
    EXPECT_EQ(l.err, "");
  }
}

TEST_F(Aliases, RepeatsQuietAndWildOnly) {
  const std::string file = write("alias.kel", "p /a\np /b\np /A\n");
  Lookup l;
  // The preset "/B" keeps "/b" out, and "/a" keeps "/A" out: a path equal to one already present
  // except for letter case is not added. With quiet off, only the path actually added is printed.
  addToNamesetArray("/B", &l.perfect);
  lookUp(l, "p", file, false);
  EXPECT_EQ(pathsOf(l.perfect), (Paths{"/B", "/a"}));
  EXPECT_EQ(l.out, "/a\n");

  // With -w the paths go to the wild list, and a path already there is not added twice.
  Lookup w;
  // The same duplicate rule applies in the wild set: "/b" blocks itself, and "/a" then blocks
  // "/A".
  addToNamesetArray("/b", &w.wild);
  lookUp(w, "p", file, true, true);
  EXPECT_EQ(pathsOf(w.wild), (Paths{"/b", "/a"}));
  EXPECT_EQ(pathsOf(w.perfect), Paths{});
}

TEST_F(Aliases, OverlongPathIsDroppedWithItsLine) {
  // Cut after 1023 characters, the rest of the line would read as the alias "x".
  const std::string longPath = "/" + std::string(1030, 'p') + " x /work/evil";
  // The first line runs past 1023 characters. Only "/work/x" may result, so the whole overlong
  // line, tail included, must be skipped.
  const std::string file = write("alias.kel", "x " + longPath + "\nx /work/x\n");
  Lookup l;
  lookUp(l, "x", file);
  EXPECT_EQ(pathsOf(l.perfect), (Paths{"/work/x"}));
  EXPECT_EQ(l.err, "Kel: error: line too long ( > 1023). Fix: increase DD_MAXDIR.\n");
}

TEST_F(Aliases, MissingFileAddsNothing) {
  Lookup l;
  lookUp(l, "x", dir_ + "/none.kel");
  EXPECT_TRUE(isEmptyNamesetArray(&l.perfect));
  EXPECT_EQ(l.err, "");
}

using AddCurrentPath = TempDir;

struct Added {
  std::string out;
  std::string err;
};

// Same capture pattern as lookUp, around addCurrentPath.
Added add(const std::string& file, bool useHome, bool parents) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  addCurrentPath(file, useHome, parents);
  Added a;
  a.out = ::testing::internal::GetCapturedStdout();
  a.err = ::testing::internal::GetCapturedStderr();
  return a;
}

TEST_F(AddCurrentPath, AppendsTheDirectoryAndWithParentsItsAncestors) {
  fs::create_directories(dir_ + "/a/b");
  const std::string file = write("tree.kel", "/old\n");
  // Changes the process's working directory, which addCurrentPath appends.
  fs::current_path(dir_ + "/a/b");
  Added a = add(file, true, false);
  EXPECT_EQ(a.out, "Kel: " + dir_ + "/a/b added to file " + file + "\n");
  EXPECT_EQ(readWholeFile(file), "/old\n" + dir_ + "/a/b\n");

  Added b = add(file, false, true);
  std::string lines;
  std::string confirmations;
  // Builds the expected ancestors by cutting at each last "/": for dir_ "/tmp/t" it yields
  // "/tmp/t/a/b", "/tmp/t/a", "/tmp/t", "/tmp", then stops on the empty string, so "/" is never
  // expected.
  for (std::string p = dir_ + "/a/b"; p.find('/') != std::string::npos; p.resize(p.rfind('/'))) {
    if (p.empty()) break;
    lines += p + "\n";
    confirmations += "Kel: " + p + " added to file " + file + "\n";
  }
  EXPECT_EQ(b.out, confirmations);
  EXPECT_EQ(readWholeFile(file), "/old\n" + dir_ + "/a/b\n" + lines);
}

TEST_F(AddCurrentPath, DrivePrefixStaysOnlyWithAHomeDirectory) {
  fs::create_directories(dir_ + "/c/a/b/c");
  // Maps a drive onto dir_/c, so "c:/" paths land in that real directory.
  EmulatedPlatform drives({.drives = {{2, dir_ + "/c"}}, .backslashSeparates = true});
  ScopedPlatform scoped(drives);
  // Absolute paths now lie on the current drive.
  const std::string file = "c:/tree.kel";
  ASSERT_EQ(sys().chdir("c:/a/b/c"), 0);
  add(file, true, true);
  add(file, false, true);
  ASSERT_EQ(sys().chdir("c:/"), 0);
  add(file, true, true);
  Added root = add(file, false, true);
  // Four appends in call order: with useHome the lines keep "c:", without it they drop it, and at
  // the drive's root only that root line is written.
  EXPECT_EQ(readWholeFile(dir_ + "/c/tree.kel"),
            "c:/a/b/c\nc:/a/b\nc:/a\n/a/b/c\n/a/b\n/a\nc:/\n/\n");
  // Only the last call's output is checked: the bare root "/".
  EXPECT_EQ(root.out, "Kel: / added to file " + file + "\n");
}

TEST_F(AddCurrentPath, FailuresSayWhyAndConfirmNothing) {
  fs::current_path(dir_);
  Added missingDir = add(dir_ + "/no/such/tree.kel", true, false);
  EXPECT_EQ(missingDir.out, "");
  EXPECT_EQ(missingDir.err, "Kel: error opening file " + dir_ + "/no/such/tree.kel for write.\n");

  // Appends that fail when they are finished, as on a full disk.
  FaultyPlatform full;
  // The first commit fails with ENOSPC, so the append is reported as a write error and no
  // confirmation is printed.
  full.fail({.call = Call::Commit, .nth = 0, .error = ENOSPC});
  ScopedPlatform scoped(full);
  Added failed = add(dir_ + "/tree.kel", true, true);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "Kel: error writing file " + dir_ + "/tree.kel\n");
}

TEST_F(AddCurrentPath, DirectoryThatCannotBeOneLineIsNotWritten) {
  const std::string file = write("tree.kel", "/old\n");
  // A directory whose name holds a line feed, which could not be stored as one line.
  fs::create_directories(dir_ + "/x\ny");
  fs::current_path(dir_ + "/x\ny");
  Added lineFeed = add(file, true, true);
  EXPECT_EQ(lineFeed.out, "");
  EXPECT_EQ(lineFeed.err, "Kel: error: " + dir_ + "/x\ny holds a line break, not added.\n");

  std::string deep = dir_;
  // Nests 200-character names until the path exceeds 1023 characters, the longest line accepted.
  while (deep.size() <= 1023) {
    deep += "/" + std::string(200, 'd');
    fs::create_directory(deep);
  }
  fs::current_path(deep);
  Added tooLong = add(file, true, false);
  EXPECT_EQ(tooLong.out, "");
  EXPECT_EQ(tooLong.err, "Kel: error: " + deep + " is longer than 1023 characters, not added.\n");
  // Neither refused directory changed the file.
  EXPECT_EQ(readWholeFile(file), "/old\n");
}

}  // namespace
}  // namespace kel
