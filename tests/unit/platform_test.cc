/*
 * Tests the platform layer against the real file system inside a temporary directory. The calls
 * covered are directory listing, stat and lstat, directory handles that stay bound to the
 * directory they opened, file replacement that shows only on commit, appends, and whole-file
 * reads. Other tests check refusals for special files and for foreign links in sticky directories,
 * and the tidying of leftover temporaries. Each test builds its files through the RealDisk
 * fixture. Many tests finish by checking the sorted listing, to prove that no temporary file was
 * left beside the data.
 */
#include "core/platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "test_util.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

// at() joins a relative name to root_. names() returns the bare entry names sorted, so a
// comparison with an expected vector does not depend on the order in which the directory is
// iterated.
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
  // Each entry gives its name without the directory prefix, and isDir is taken from the entry
  // itself, so "link" counts as a file even though it points at "sub".
  for (const auto& e : *entries) got.emplace_back(e.name, e.isDir);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{
                     {".hidden", true}, {"file", false}, {"link", false}, {"sub", true}}));
  EXPECT_FALSE(sys().listDir(at("missing")));
  // lstat reports the link itself, while stat follows it to the directory behind it.
  EXPECT_EQ(sys().lstat(at("link")), PathKind::File);
  EXPECT_EQ(sys().stat(at("link")), PathKind::Directory);
  EXPECT_EQ(sys().stat(at("missing")), PathKind::Missing);
}

TEST_F(RealDisk, DirectoryHandleStaysWithTheDirectoryItOpened) {
  fs::create_directories(at("t/a/b/sub"));
  writeWholeFile(at("t/a/b/file"), "x");
  fs::create_directories(at("t/victim/b/sub"));
  writeWholeFile(at("t/victim/b/file"), "precious");
  fs::create_directory_symlink(at("t/victim"), at("link"));
  // A symlink, a regular file and a missing path all give no handle, so a handle only ever stands
  // for a real directory.
  EXPECT_EQ(sys().openDir(at("link")), nullptr);
  EXPECT_EQ(sys().openDir(at("t/a/b/file")), nullptr);
  EXPECT_EQ(sys().openDir(at("missing")), nullptr);

  auto b = sys().openDir(at("t/a/b"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->path(), at("t/a/b"));
  // The id matches fileId of the same path. removeDir later compares against such ids to make sure
  // it removes the directory it expects.
  EXPECT_EQ(b->id(), sys().fileId(at("t/a/b")));
  // A parent swapped for a link to another tree: the handle still reaches the old directory.
  fs::rename(at("t/a"), at("t/a.old"));
  fs::create_directory_symlink(at("t/victim"), at("t/a"));
  // After t/a is renamed and replaced by a link to victim, path() reports where the directory is
  // now, not the name it was opened by.
  EXPECT_EQ(b->path(), at("t/a.old/b"));
  EXPECT_EQ(b->removeFile("file"), 0);
  auto sub = b->openDir("sub");
  ASSERT_TRUE(sub);
  // b's own id is not the id of "sub", so the removal is refused and returns nonzero.
  EXPECT_NE(b->removeDir("sub", b->id()), 0);  // not the directory expected there
  EXPECT_EQ(b->removeDir("sub", sub->id()), 0);
  EXPECT_EQ(b->removeSelf("b"), 0);
  EXPECT_FALSE(fs::exists(at("t/a.old/b")));
  // All removals went through the handle, so the victim tree that t/a now points to is untouched.
  EXPECT_EQ(readWholeFile(at("t/victim/b/file")), "precious");
  EXPECT_TRUE(fs::is_directory(at("t/victim/b/sub")));
}

TEST_F(RealDisk, RemovingItselfFindsTheDirectoryUnderAnyName) {
  fs::create_directories(at("p/d"));
  auto d = sys().openDir(at("p/d"));
  ASSERT_TRUE(d);
  fs::rename(at("p/d"), at("p/moved"));
  fs::create_directory(at("p/d"));  // the old name now holds another directory
  // Given its old name "d", removeSelf still removes the directory under its new name "moved", and
  // leaves the new directory called "d" alone.
  EXPECT_EQ(d->removeSelf("d"), 0);
  EXPECT_FALSE(fs::exists(at("p/moved")));
  EXPECT_TRUE(fs::is_directory(at("p/d")));

  auto root = sys().openDir("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->id(), sys().fileId("/"));
  // "/.." resolves to "/" itself, so both handles carry the same id.
  EXPECT_EQ(sys().openDir("/..")->id(), root->id());
}

TEST_F(RealDisk, ReplacementAppearsOnlyOnCommit) {
  for (const auto durability : {Durability::Synced, Durability::Unsynced}) {
    writeWholeFile(at("data"), "old\n");
    ::chmod(at("data").c_str(), 0640);
    {
      auto out = sys().openReplace(at("data"), durability);
      ASSERT_TRUE(out);
      ASSERT_TRUE(out->write("new\n"));
      // Before commit, readers still see the old contents.
      EXPECT_EQ(readWholeFile(at("data")), "old\n");
      EXPECT_TRUE(out->commit());
    }
    EXPECT_EQ(readWholeFile(at("data")), "new\n");
    EXPECT_EQ(fs::status(at("data")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
      auto out = sys().openReplace(at("data"), durability);
      // This out is dropped without commit. The old contents stay, and names() shows that its
      // temporary file went with it.
      out->write("abandoned\n");
    }
    EXPECT_EQ(readWholeFile(at("data")), "new\n");
    EXPECT_EQ(names(), std::vector<std::string>{"data"});
    fs::remove(at("data"));
    // A file made afresh.
    auto out = sys().openReplace(at("data"), durability);
    EXPECT_TRUE(out->write("first\n") && out->commit());
    EXPECT_EQ(readWholeFile(at("data")), "first\n");
    EXPECT_EQ(names(), std::vector<std::string>{"data"});
  }
}

TEST_F(RealDisk, ReplacingALinkReplacesItsTargetAndKeepsTheLink) {
  fs::create_directory(at("real"));
  writeWholeFile(at("real/data"), "old\n");
  fs::create_symlink("real/data", at("data"));
  // Writing through the link replaces the contents of real/data, and "data" is still a symlink
  // afterwards.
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

TEST_F(RealDisk, SpecialFilesAreNeverReadAndNeverReplaced) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_directory(at("dir"));
  struct Case {
    std::string path;
    Refusal read, write;
  };
  const Case cases[] = {
      {at("fifo"), Refusal::NotRegular, Refusal::NoReader},
      {at("dir"), Refusal::None, Refusal::None},  // no file at all: a plain failure
  };
  for (const auto& c : cases) {
    // SharedLink is a value no case expects, so each check proves that the call set why itself.
    Refusal why = Refusal::SharedLink;
    EXPECT_EQ(sys().openRead(c.path, &why), nullptr) << c.path;
    EXPECT_EQ(why, c.read) << c.path;
    EXPECT_EQ(sys().openAppend(c.path, &why), nullptr) << c.path;
    EXPECT_EQ(why, c.write) << c.path;
    EXPECT_EQ(sys().openReplace(c.path, Durability::Synced, &why), nullptr) << c.path;
    EXPECT_EQ(why, c.write) << c.path;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"dir", "fifo"}));
  // With a reader the FIFO is written where it stands.
  int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto out = sys().openAppend(at("fifo"));
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->write("line\n"));
  EXPECT_TRUE(out->commit());
  char buf[16];
  EXPECT_EQ(::read(reader, buf, sizeof buf), 5);
  ::close(reader);
}

TEST_F(RealDisk, LinksPlantedInSharedDirectoriesAreNotFollowed) {
  fs::create_directories(at("shared"));
  // The directory is world-writable with the sticky bit set. Changing the links' owner to another
  // user id needs the superuser, so otherwise the test is skipped.
  fs::permissions(at("shared"), fs::perms::all | fs::perms::sticky_bit);
  writeWholeFile(at("victim"), "precious");
  fs::create_symlink(at("victim"), at("shared/planted"));
  fs::create_symlink(at("nowhere"), at("shared/dangling"));
  if (::lchown(at("shared/planted").c_str(), 65534, 65534) != 0 ||
      ::lchown(at("shared/dangling").c_str(), 65534, 65534) != 0)
    GTEST_SKIP() << "only the superuser can plant a link as another user";
  // A link to an existing file and a dangling link are both refused with SharedLink. The target
  // keeps its contents, and "nowhere" is never created.
  for (const char* link : {"shared/planted", "shared/dangling"}) {
    Refusal why = Refusal::None;
    EXPECT_EQ(sys().openAppend(at(link), &why), nullptr) << link;
    EXPECT_EQ(why, Refusal::SharedLink) << link;
    why = Refusal::None;
    EXPECT_EQ(sys().openReplace(at(link), Durability::Synced, &why), nullptr) << link;
    EXPECT_EQ(why, Refusal::SharedLink) << link;
  }
  EXPECT_EQ(readWholeFile(at("victim")), "precious");
  EXPECT_FALSE(fs::exists(at("nowhere")));
  // New files there are made afresh, never through something put in their place.
  auto out = sys().openAppend(at("shared/new"));
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->write("x\n") && out->commit());
  EXPECT_EQ(readWholeFile(at("shared/new")), "x\n");
}

TEST_F(RealDisk, CommitRemovesOnlyTemporariesNobodyHolds) {
  writeWholeFile(at("data"), "old\n");
  for (const char* name : {".data.aB3dE9", ".data.Held00", ".data.x", ".other.aB3dE9"})
    writeWholeFile(at(name), "");
  int held = ::open(at(".data.Held00").c_str(), O_RDONLY);
  // The exclusive flock on .data.Held00 marks that temporary as held.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // A replacement being written holds its own temporary: another replacement of the same file
  // leaves it alone.
  auto pending = sys().openReplace(at("data"));
  ASSERT_TRUE(pending);
  auto out = sys().openReplace(at("data"));
  out->write("new\n");
  ASSERT_TRUE(out->commit());
  ::close(held);
  std::vector<std::string> left = names();
  // Five entries remain: the four named below plus the temporary held by pending. So only
  // .data.aB3dE9, held by nobody, was removed.
  EXPECT_EQ(left.size(), 5u);
  for (const char* name : {".data.Held00", ".data.x", ".other.aB3dE9", "data"})
    EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name;
  // pending still commits after the other replacement, and its contents replace the ones written
  // by that commit.
  EXPECT_TRUE(pending->write("newer\n") && pending->commit());
  EXPECT_EQ(readWholeFile(at("data")), "newer\n");
}

TEST_F(RealDisk, AnUnsyncedCommitTidiesTemporariesBesideALinksTarget) {
  fs::create_directory(at("real"));
  writeWholeFile(at("real/data"), "old\n");
  fs::create_symlink("real/data", at("data"));
  writeWholeFile(at("real/.data.aB3dE9"), "");
  auto out = sys().openReplace(at("data"), Durability::Unsynced);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->write("new\n") && out->commit());
  EXPECT_EQ(readWholeFile(at("data")), "new\n");
  // The leftover temporary lies beside the link's target in real/, and that is where the unsynced
  // commit looks for it.
  EXPECT_FALSE(fs::exists(at("real/.data.aB3dE9")));
  EXPECT_TRUE(fs::is_symlink(at("data")));
}

TEST_F(RealDisk, FailuresComeBackAsValues) {
  // None of these failures throws: opens give null, chdir and rmdir give nonzero, and canOpenDir
  // gives false.
  EXPECT_EQ(sys().openReplace(at("missing-dir/data")), nullptr);
  EXPECT_EQ(sys().openAppend(at("missing-dir/data")), nullptr);
  EXPECT_EQ(sys().openRead(at("missing")), nullptr);
  EXPECT_EQ(sys().openRead(dir_), nullptr);
  EXPECT_NE(sys().chdir(at("missing")), 0);
  EXPECT_NE(sys().rmdir(at("missing")), 0);
  EXPECT_FALSE(sys().canOpenDir(at("missing")));
}

TEST_F(RealDisk, AppendAddsToTheEndOnALineOfItsOwn) {
  struct Case {
    std::string before, after;
  };
  // A last line without its line feed is ended first, not joined to what is appended.
  const Case cases[] = {{"a\n", "a\nb\n"}, {"a", "a\nb\n"}, {"", "b\n"}, {"\n", "\nb\n"}};
  for (const auto& c : cases) {
    writeWholeFile(at("data"), c.before);
    auto out = sys().openAppend(at("data"));
    ASSERT_TRUE(out);
    out->write("b\n");
    ASSERT_TRUE(out->commit());
    EXPECT_EQ(readWholeFile(at("data")), c.after) << c.before;
  }
}

TEST_F(RealDisk, ReadingDeliversTheWholeFile) {
  std::string big(200000, 'x');
  writeWholeFile(at("data"), big);
  auto in = sys().openRead(at("data"));
  ASSERT_TRUE(in);
  std::string got;
  char buf[4096];
  // The reads loop until read returns zero or less. For 200000 bytes that is 48 full buffers of
  // 4096 bytes, then one of 3392 bytes, then the end.
  for (long n; (n = in->read(buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(got, big);
}

}  // namespace
}  // namespace kel
