#include "core/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "core/platform.h"
#include "test_platform.h"
#include "test_util.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

// Drives c: and d: made of two real directories, with "\" as a separator, as on a system that
// has drives.
class Drives : public TempDir {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempDir::SetUp());
    fs::create_directories(root_ / "c" / "work");
    fs::create_directories(root_ / "d" / "src");
    platform_ = std::make_unique<EmulatedPlatform>(
        Emulation{.drives = {{2, (root_ / "c").string()}, {3, (root_ / "d").string()}},
                  .backslashSeparates = true});
    scoped_ = std::make_unique<ScopedPlatform>(*platform_);
    ASSERT_EQ(sys().chdir("c:/work"), 0);
  }
  void TearDown() override {
    scoped_.reset();
    TempDir::TearDown();
  }
  std::unique_ptr<EmulatedPlatform> platform_;
  std::unique_ptr<ScopedPlatform> scoped_;
};

std::string fixed(std::string path, size_t size = DD_MAXDIR) {
  kel_fixpath(path, size);
  return path;
}

TEST_F(Drives, FixpathTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Src\\\\Lib\\", "c:/Src/Lib"},
      {"c:", "c:/"},
      {"c:\\", "c:/"},
      {"c:foo", "c:/foo"},
      {"c:..", "c:/.."},
      {"", "/"},
      {"///", "/"},
      {"\\", "/"},
      {"foo/", "foo"},
      {"/.", "/"},
      {".", "."},
      {"c:.", "c:."},
      {"./", "./"},
      {".\\foo", "./foo"},
      {"./.", "./"},
      {"a/./b", "a/b"},
      {"a/../b", "a/../b"},
      {"..\\x", "../x"},
      {"a/.foo", "a/.foo"},
      {"a/.../b", "a/.../b"},
      {"\\\\server\\share", "/server/share"},
      {"1:foo", "1:foo"},
      {"/home//u/./x/", "/home/u/x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(fixed(in), out) << "'" << in << "'";
}

TEST_F(Drives, FixpathNeverExceedsTheBuffer) {
  EXPECT_EQ(fixed("/abc/def/ghi", 8), "/abc/de");
  EXPECT_EQ(fixed(std::string(2000, 'x')).size(), 1023u);
  // Cut right after a separator or inside a "." component, the result is still cleaned.
  EXPECT_EQ(fixed("/s/s/s/s", 8), "/s/s/s");
  EXPECT_EQ(fixed("\\\\s\\s\\s\\s", 8), "/s/s/s");
  EXPECT_EQ(fixed("/ab/.c", 6), "/ab");
  EXPECT_EQ(fixed("c:" + std::string(1019, 'x') + "/y"), "c:/" + std::string(1019, 'x'));
  EXPECT_EQ(fixed("c:foo", 3), "c:");
}

TEST_F(Drives, ChangeDiskSelectsTheDriveAndStripsThePrefixWithoutAHome) {
  std::string p = "d:/src";
  changeDisk(p, false);
  EXPECT_EQ(p, "/src");
  EXPECT_EQ(sys().getdisk(), 3);

  p = "d:";
  changeDisk(p, false);
  EXPECT_EQ(p, "/");

  ASSERT_EQ(sys().chdir("c:/work"), 0);
  p = "D:/src";
  changeDisk(p, true);
  EXPECT_EQ(p, "D:/src");
  EXPECT_EQ(sys().getdisk(), 3);

  for (const char* plain : {"src", "/src", "1:/x", ":x", "d"}) {
    p = plain;
    changeDisk(p, false);
    EXPECT_EQ(p, plain);
  }
}

TEST_F(Drives, ChangeDiskToAMissingDriveChangesNothing) {
  std::string p = "q:/x";
  changeDisk(p, false);
  EXPECT_EQ(p, "q:/x");
  EXPECT_EQ(sys().getdisk(), 2);
}

TEST_F(Drives, StripDriveAndCurrentPath) {
  std::string p = "c:/src";
  stripDrive(p, false);
  EXPECT_EQ(p, "/src");
  p = "c:/src";
  stripDrive(p, true);
  EXPECT_EQ(p, "c:/src");
  p = "src";
  stripDrive(p, false);
  EXPECT_EQ(p, "src");

  EXPECT_EQ(currentPath(true), "c:/work");
  EXPECT_EQ(currentPath(false), "/work");
  ASSERT_EQ(sys().chdir("d:/src"), 0);
  EXPECT_EQ(currentPath(true), "d:/src");
}

// On Linux no drive exists: a typed prefix stays text and "\" is an ordinary character.
TEST(LinuxPaths, DrivePrefixesAreTextAndBackslashIsAName) {
  std::string p = "d:/x";
  changeDisk(p, false);
  EXPECT_EQ(p, "d:/x");
  EXPECT_EQ(sys().getdisk(), -1);
  EXPECT_EQ(fixed("D:\\x"), "d:/\\x");
  EXPECT_EQ(fixed("/tmp/a\\b/"), "/tmp/a\\b");
}

// Whatever goes in, what comes out is in stored form, and cleaning it again changes nothing
// (most paths are already clean, and are then left as they are without being rebuilt).
TEST(LinuxPaths, CleanedPathsAreInStoredForm) {
  std::mt19937 rng(11);
  const char pieces[] = {'/', '/', '.', 'a', 'b', '\\', ':', 'C'};
  for (int round = 0; round < 20000; ++round) {
    std::string p;
    for (size_t len = rng() % 9; len > 0; --len) p += pieces[rng() % sizeof pieces];
    const std::string once = fixed(p);
    SCOPED_TRACE("\"" + p + "\" -> \"" + once + "\"");
    EXPECT_EQ(fixed(once), once);
    EXPECT_EQ(once.find("//"), std::string::npos);
    EXPECT_EQ(once.find("/./"), std::string::npos);
    // "/", "c:/" and a leading "./" (with or without a drive) keep their "/".
    const bool root =
        once == "/" || once == "./" ||
        (once.size() >= 3 && once[1] == ':' && (once.substr(2) == "/" || once.substr(2) == "./"));
    if (!root && once.size() > 1) {
      EXPECT_NE(once.back(), '/');
      EXPECT_NE(once.substr(once.size() - 2), "/.");
    }
  }
}

}  // namespace
}  // namespace kel
