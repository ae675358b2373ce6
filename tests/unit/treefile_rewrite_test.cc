// Taking a directory and everything below it out of a tree-data file: which lines go, the
// normal form the rest is written back in, and a file that stays whole when the rewrite fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/platform.h"
#include "match/wildcard.h"
#include "scan/dirs.h"
#include "scan/treefile.h"
#include "test_platform.h"
#include "test_util.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

TEST(RemoveSubtree, TakesThePathAndWhatLiesBelowItWhateverTheCase) {
  nameset set;
  for (const char* p : {"c:/work/sub", "C:/WORK/SUB/x", "c:/work/subx", "c:/work",
                        "c:/work/sub/deep/er", "c:/w*rk/sub", "d:/work/sub"})
    addToNamesetArray(p, &set);
  removeSubtree(&set, "c:/work//sub/");
  EXPECT_EQ(pathsOf(set), (Paths{"c:/work/subx", "c:/work", "c:/w*rk/sub", "d:/work/sub"}));

  // Wildcard characters in a directory's name stand for themselves.
  removeSubtree(&set, "c:/w*rk");
  EXPECT_EQ(pathsOf(set), (Paths{"c:/work/subx", "c:/work", "d:/work/sub"}));
  removeSubtree(nullptr, "c:/work");
}

class Rewrite : public TempDir {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempDir::SetUp());
    file_ = dir_ + "/treedata.kel";
  }
  void put(const std::string& content) { writeWholeFile(file_, content); }
  size_t entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
  std::string clean(const std::string& path) {
    ::testing::internal::CaptureStderr();
    cleanTreeFile(file_, path);
    return ::testing::internal::GetCapturedStderr();
  }
  std::string file_;
};

TEST_F(Rewrite, LeavesTheRestInNormalForm) {
  put("c:/a\r\n\n/b//c/\nc:/work/s\rub\nc:/work/sub/x\n./d/.\n\n");
  EXPECT_EQ(clean("c:/work/sub"), "");
  EXPECT_EQ(readWholeFile(file_), "c:/a\n/b/c\n./d\n");
  EXPECT_EQ(entries(), 2u);  // the file and its lock file
}

TEST_F(Rewrite, MissingFileIsCreatedEmpty) {
  EXPECT_EQ(clean("/x"), "");
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_EQ(readWholeFile(file_), "");
}

TEST_F(Rewrite, LinkKeepsPointingAtTheRewrittenFile) {
  fs::create_directory(dir_ + "/real");
  writeWholeFile(dir_ + "/real/tree.kel", "/a\n/gone\n");
  fs::create_symlink("real/tree.kel", file_);
  EXPECT_EQ(clean("/gone"), "");
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(readWholeFile(dir_ + "/real/tree.kel"), "/a\n");
}

TEST_F(Rewrite, FailedRewriteLeavesTheFileAsItWas) {
  const std::string before = "/a\n/gone\n/b\n";
  const std::string message = "Kel: error opening tree-file " + file_ + " for write.\n";
  for (bool openFails : {true, false}) {
    SCOPED_TRACE(openFails ? "no temporary file" : "write fails");
    put(before);
    // No temporary file can be made, or the disk fills up after the first line.
    FaultyPlatform failing;
    if (openFails)
      failing.fail({.call = Call::OpenReplace, .error = EACCES});
    else
      failing.fail({.call = Call::Write, .nth = 2, .error = ENOSPC});
    ScopedPlatform scoped(failing);
    EXPECT_EQ(clean("/gone"), message);
    EXPECT_EQ(readWholeFile(file_), before);
    EXPECT_EQ(entries(), 2u);  // the file and its lock file: no temporary file left behind
  }
  // A tree file that exists but cannot be read.
  FaultyPlatform unreadable;
  unreadable.fail({.call = Call::OpenRead, .nth = 0, .error = EACCES});
  ScopedPlatform scoped(unreadable);
  EXPECT_EQ(clean("/gone"), message);
  EXPECT_EQ(readWholeFile(file_), before);
}

TEST_F(Rewrite, FileThatCannotBeReadToItsEndStaysAsItWas) {
  std::string before;
  while (before.size() < (1u << 20)) before += "/a/b/c/" + std::to_string(before.size()) + "\n";
  put(before + "/gone\n");
  FaultyPlatform failing;
  failing.fail({.call = Call::Read, .nth = 2});
  ScopedPlatform scoped(failing);
  EXPECT_EQ(clean("/gone"), "Kel: error opening tree-file " + file_ + " for write.\n");
  EXPECT_EQ(readWholeFile(file_), before + "/gone\n");
  EXPECT_EQ(entries(), 2u);
}

// The rewrite as a plain loop: every line read whole, cleaned, tested against the matcher with
// the path as a literal pattern, a covered line stat'ed unless it lies below a path that is gone,
// and the rest written back one by one. The block copy must give the same bytes.
std::string plainRewrite(const std::string& content, const std::string& path) {
  std::string gone = path;
  kel_fixpath(gone);
  if (sys().stat(gone) == PathKind::Directory) gone.clear();
  std::string clean = path;
  kel_fixpath(clean);
  const std::string self = literalPattern(clean);
  const std::string below = self + "/*";
  std::string out;
  std::string line;
  auto endLine = [&] {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (line.empty()) return;
    if (line.size() <= kMaxPathLength) kel_fixpath(line);
    const bool covered =
        wildMatch(line.c_str(), self.c_str(), true) || wildMatch(line.c_str(), below.c_str(), true);
    bool keep = true;
    if (covered && line.size() <= kMaxPathLength) {
      const bool belowGone = !gone.empty() && line.compare(0, gone.size(), gone) == 0 &&
                             (line.size() == gone.size() || line[gone.size()] == '/');
      keep = !belowGone && sys().stat(line) == PathKind::Directory;
    }
    if (keep) out += line + "\n";
    line.clear();
  };
  for (char c : content) {
    if (c == '\n')
      endLine();
    else
      line += c;
  }
  endLine();
  return out;
}

// Files of a few megabytes, so that lines straddle the blocks the rewrite reads, most of them
// below `base`, in and around the subtrees the tests take out: CRs, NUL bytes, unclean paths,
// empty lines, drives, lines around the 1023 limit and one longer than a block.
std::string awkwardTreeFile(uint32_t seed, const std::string& base) {
  std::mt19937 rng(seed);
  auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const char* const parts[] = {"Gone",
                               "GONE",
                               "gone",
                               "Gonex",
                               "Here",
                               "here",
                               "sub",
                               "real",
                               "x",
                               "a b",
                               "\xc3\x9cn\xc3\xaf",
                               "G*ne",
                               "[x]"};
  const char* const starts[] = {"", "", "", "", "", "/other", "c:/t", "C:", ".", "", "rel"};
  std::string out;
  bool giantDone = false;
  while (out.size() < (2u << 20)) {
    std::string line = starts[pick(std::size(starts))];
    if (line.empty()) line = base;
    // Where the odd bytes go: right after `base`, or in the middle of a shorter start.
    const size_t mid = std::min(line.size(), base.size());
    const size_t depth = pick(4);
    for (size_t i = 0; i < depth; ++i) line += std::string("/") + parts[pick(std::size(parts))];
    switch (pick(40)) {
      case 0:
        line += "/";
        break;
      case 1:
        line += "/.";
        break;
      case 2:
        line.insert(mid, "/");
        break;
      case 3:
        line.insert(mid, "/.");
        break;
      case 4:
        line.clear();
        break;
      case 5: {
        const size_t n = 1023 - std::min<size_t>(line.size(), 1000) - pick(4);
        line += '/';
        line.append(n, 'q');
        break;
      }
      case 6:
        line += '/';
        line.append(2000 + pick(3000), 'z');
        break;
      default:
        break;
    }
    if (!giantDone && out.size() > (1u << 19)) {
      line = base + "/Gone/" + std::string(700000, 'y');
      giantDone = true;
    }
    if (pick(25) == 0) line.insert(pick(line.size() + 1), 1, '\r');
    if (pick(100) == 0) line.insert(pick(line.size() + 1), 1, '\0');
    if (pick(60) == 0) line.insert(std::min(line.size(), mid + 5), 1, '\0');
    out += line;
    out += pick(10) == 0 ? "\r\n" : "\n";
  }
  // The last line, now and then without its line feed.
  if (seed % 2 == 0) out += base + "/Gone/last";
  return out;
}

TEST_F(Rewrite, BlockCopyAgreesWithThePlainRewrite) {
  const std::string base = dir_ + "/t";
  // Directories that still exist are kept: below a path that is gone only those that differ
  // from it in letter case, below one that exists every one.
  for (const char* d : {"/GONE/real", "/gone", "/Here/sub", "/Here/real"})
    fs::create_directories(base + d);
  const std::string paths[] = {
      base + "/Gone", base + "//Gone/./", base + "/Here", base + "/G*ne", "/", "c:/t"};
  for (uint32_t seed : {1u, 2u, 3u}) {
    const std::string content = awkwardTreeFile(seed, base);
    for (const auto& path : paths) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", path " + path);
      const std::string expected = plainRewrite(content, path);
      put(content);
      EXPECT_EQ(clean(path), "");
      const std::string got = readWholeFile(file_);
      ASSERT_EQ(got.size(), expected.size());
      EXPECT_TRUE(got == expected);
    }
  }
}

TEST_F(Rewrite, WriteNamesetReplacesTheFile) {
  put("old\n");
  nameset set;
  addToNamesetArray("/x", &set);
  addToNamesetArray("/y", &set);
  EXPECT_TRUE(writeNameset(file_, &set));
  EXPECT_EQ(readWholeFile(file_), "/x\n/y\n");
  EXPECT_TRUE(writeNameset(file_, nullptr));
  EXPECT_EQ(readWholeFile(file_), "");
}

}  // namespace
}  // namespace kel
