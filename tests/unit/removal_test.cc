// Removing directories: what a removal may reach (never through a link, never the root however
// it is spelled) and what the main tree-data file keeps when part of a tree stays.
#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "scan/dirs.h"
#include "test_platform.h"
#include "test_util.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

// Standard input reads `text` while this lives.
class StdinFrom {
 public:
  explicit StdinFrom(const std::string& text) : saved_(::dup(STDIN_FILENO)) {
    int p[2];
    if (::pipe(p) != 0) return;
    if (::write(p[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
    ::close(p[1]);
    ::dup2(p[0], STDIN_FILENO);
    ::close(p[0]);
    ::__fpurge(stdin);
    std::clearerr(stdin);
  }
  ~StdinFrom() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
    ::__fpurge(stdin);
    std::clearerr(stdin);
  }
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

 private:
  int saved_;
};

struct Said {
  std::string out;
  std::string err;
};

Said removing(const std::string& path, const std::string& treeFile, bool recursive,
              const std::string& answer) {
  StdinFrom in(answer);
  std::string p = path;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  removeDir(p, treeFile, recursive, true);
  return {::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
}

using Removal = TempDir;

TEST_F(Removal, TreeRemovalNeverFollowsALink) {
  fs::create_directories(dir_ + "/victim/keep");
  writeWholeFile(dir_ + "/victim/file", "x");
  fs::create_directories(dir_ + "/doomed/a/b");
  writeWholeFile(dir_ + "/doomed/a/b/file", "x");
  writeWholeFile(dir_ + "/doomed/.hidden", "x");
  fs::create_directory_symlink(dir_ + "/victim", dir_ + "/doomed/a/link");
  fs::create_symlink(dir_ + "/victim/file", dir_ + "/doomed/filelink");
  ::testing::internal::CaptureStderr();
  removeTree(dir_ + "/doomed");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::is_empty(dir_ + "/doomed"));
  EXPECT_TRUE(fs::exists(dir_ + "/victim/keep"));
  EXPECT_TRUE(fs::exists(dir_ + "/victim/file"));
  // The start itself is not followed either.
  fs::create_directory_symlink(dir_ + "/victim", dir_ + "/link");
  removeTree(dir_ + "/link");
  EXPECT_TRUE(fs::exists(dir_ + "/victim/file"));
}

// A jail whose "/" holds a few files; the current directory was /s/g until it was removed.
class RootInAJail : public TempDir {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempDir::SetUp());
    jail_ = dir_ + "/jail";
    fs::create_directories(jail_ + "/s/g");
    fs::create_directories(jail_ + "/home");
    writeWholeFile(jail_ + "/canary", "alive");
    writeWholeFile(jail_ + "/home/treedata.kel", "/\n/s\n");
    platform_ = std::make_unique<EmulatedPlatform>(Emulation{.root = jail_});
    scoped_ = std::make_unique<ScopedPlatform>(*platform_);
    fs::current_path(jail_ + "/s/g");
    fs::remove(jail_ + "/s/g");
  }
  void TearDown() override {
    scoped_.reset();
    TempDir::TearDown();
  }
  std::string jail_;
  std::unique_ptr<EmulatedPlatform> platform_;
  std::unique_ptr<ScopedPlatform> scoped_;
};

TEST_F(RootInAJail, IsNeverRemovedHoweverItIsSpelled) {
  for (const char* root : {"/..", "//..", "/s/..", "/s/../..", "/"}) {
    Said said = removing(root, "/home/treedata.kel", true, "y\n");
    EXPECT_EQ(said.out, "") << root;
    EXPECT_EQ(said.err, "Kel: Will not remove the root directory /\n") << root;
  }
  // From a directory that is gone, ".." still leads to its parent, which is what the question
  // names.
  Said said = removing("..", "/home/treedata.kel", true, "n\n");
  EXPECT_EQ(said.out, "Kel: Recursively remove /s  Are you sure? y/n :");
  EXPECT_EQ(readWholeFile(jail_ + "/canary"), "alive");
  EXPECT_EQ(readWholeFile(jail_ + "/home/treedata.kel"), "/\n/s\n");
  EXPECT_TRUE(fs::is_directory(jail_ + "/s"));
}

TEST_F(Removal, APartlyFailedRemovalKeepsWhatStaysListed) {
  const std::string gone = dir_ + "/gone";
  fs::create_directories(gone + "/stuck");
  fs::create_directories(gone + "/fine/x");
  writeWholeFile(gone + "/stuck/f", "");
  writeWholeFile(gone + "/fine/x/g", "");
  const std::string tree = write("treedata.kel", gone + "\n" + gone + "/stuck\n" + gone +
                                                     "/fine\n" + gone + "/fine/x\n" + dir_ + "\n");
  // One file cannot be removed, as when its directory is not writable.
  FaultyPlatform platform;
  platform.fail({.call = Call::RemoveFile, .nth = 0, .path = "f", .error = EACCES});
  ScopedPlatform scoped(platform);
  Said said = removing(gone, tree, true, "y\n");
  EXPECT_EQ(said.out, "Kel: Recursively remove " + gone + "  Are you sure? y/n :");
  EXPECT_EQ(said.err,
            "Kel: Cannot remove file: f\n"
            "Kel: Cannot remove directory: stuck\n"
            "Kel: Cannot remove directory: " +
                gone + "\n");
  EXPECT_TRUE(fs::exists(gone + "/stuck/f"));
  EXPECT_FALSE(fs::exists(gone + "/fine"));
  EXPECT_EQ(readWholeFile(tree), gone + "\n" + gone + "/stuck\n" + dir_ + "\n");
}

}  // namespace
}  // namespace kel
