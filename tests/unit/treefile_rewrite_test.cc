// Taking a directory and everything below it out of a tree-data file: which lines go, the
// normal form the rest is written back in, and a file that stays whole when the rewrite fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/platform.h"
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
