#include "core/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "test_util.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

class RealDisk : public TempDir {
 protected:
  std::string at(const std::string& rel) const { return (root_ / rel).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root_)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(RealDisk, ListingGivesBareNamesAndDoesNotFollowLinks) {
  fs::create_directory(at("sub"));
  fs::create_directory(at(".hidden"));
  writeWholeFile(at("file"), "x");
  fs::create_directory_symlink(at("sub"), at("link"));
  auto entries = sys().listDir(dir_);
  ASSERT_TRUE(entries);
  std::vector<std::pair<std::string, bool>> got;
  for (const auto& e : *entries) got.emplace_back(e.name, e.isDir);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{
                     {".hidden", true}, {"file", false}, {"link", false}, {"sub", true}}));
  EXPECT_FALSE(sys().listDir(at("missing")));
  EXPECT_EQ(sys().lstat(at("link")), PathKind::File);
  EXPECT_EQ(sys().stat(at("link")), PathKind::Directory);
  EXPECT_EQ(sys().stat(at("missing")), PathKind::Missing);
}

TEST_F(RealDisk, RemovingContentsNeverFollowsALink) {
  fs::create_directories(at("victim/keep"));
  writeWholeFile(at("victim/file"), "x");
  fs::create_directories(at("doomed/a/b"));
  writeWholeFile(at("doomed/a/b/file"), "x");
  writeWholeFile(at("doomed/.hidden"), "x");
  fs::create_directory_symlink(at("victim"), at("doomed/a/link"));
  fs::create_symlink(at("victim/file"), at("doomed/filelink"));
  std::vector<std::string> failures;
  EXPECT_TRUE(sys().removeContents(at("doomed"), [&](const std::string& name, bool) {
    failures.push_back(name);
  }));
  EXPECT_TRUE(failures.empty());
  EXPECT_TRUE(fs::is_empty(at("doomed")));
  EXPECT_TRUE(fs::exists(at("victim/keep")));
  EXPECT_TRUE(fs::exists(at("victim/file")));
  // The start itself is not followed either.
  fs::create_directory_symlink(at("victim"), at("link"));
  EXPECT_FALSE(sys().removeContents(at("link"), [](const std::string&, bool) {}));
  EXPECT_TRUE(fs::exists(at("victim/file")));
}

TEST_F(RealDisk, ReplacementAppearsOnlyOnCommit) {
  writeWholeFile(at("data"), "old\n");
  {
    auto out = sys().openReplace(at("data"));
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->write("new\n"));
    EXPECT_EQ(readWholeFile(at("data")), "old\n");
    EXPECT_TRUE(out->commit());
  }
  EXPECT_EQ(readWholeFile(at("data")), "new\n");
  {
    auto out = sys().openReplace(at("data"));
    out->write("abandoned\n");
  }
  EXPECT_EQ(readWholeFile(at("data")), "new\n");
  EXPECT_EQ(names(), std::vector<std::string>{"data"});
}

TEST_F(RealDisk, ReplacingALinkReplacesItsTargetAndKeepsTheLink) {
  fs::create_directory(at("real"));
  writeWholeFile(at("real/data"), "old\n");
  fs::create_symlink("real/data", at("data"));
  auto out = sys().openReplace(at("data"));
  out->write("new\n");
  ASSERT_TRUE(out->commit());
  EXPECT_TRUE(fs::is_symlink(at("data")));
  EXPECT_EQ(readWholeFile(at("real/data")), "new\n");
}

TEST_F(RealDisk, ReplacementKeepsTheFilesPermissions) {
  writeWholeFile(at("data"), "old\n");
  fs::permissions(at("data"), fs::perms::owner_read | fs::perms::owner_write);
  auto out = sys().openReplace(at("data"));
  out->write("new\n");
  ASSERT_TRUE(out->commit());
  EXPECT_EQ(fs::status(at("data")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RealDisk, FailuresComeBackAsValues) {
  EXPECT_EQ(sys().openReplace(at("missing-dir/data")), nullptr);
  EXPECT_EQ(sys().openAppend(at("missing-dir/data")), nullptr);
  EXPECT_EQ(sys().openRead(at("missing")), nullptr);
  EXPECT_EQ(sys().openRead(dir_), nullptr);
  EXPECT_NE(sys().chdir(at("missing")), 0);
  EXPECT_NE(sys().rmdir(at("missing")), 0);
  EXPECT_FALSE(sys().canOpenDir(at("missing")));
}

TEST_F(RealDisk, AppendAddsToTheEnd) {
  writeWholeFile(at("data"), "a\n");
  auto out = sys().openAppend(at("data"));
  out->write("b\n");
  ASSERT_TRUE(out->commit());
  EXPECT_EQ(readWholeFile(at("data")), "a\nb\n");
}

TEST_F(RealDisk, ReadingDeliversTheWholeFile) {
  std::string big(200000, 'x');
  writeWholeFile(at("data"), big);
  auto in = sys().openRead(at("data"));
  ASSERT_TRUE(in);
  std::string got;
  char buf[4096];
  for (long n; (n = in->read(buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(got, big);
}

}  // namespace
}  // namespace kel
