// What kel's data files and the shell's hand-off file may be: special files are never replaced
// and never hang a run, links planted in shared directories are not followed, a relative
// KELGOFILE means the directory kel started in, and killed replacements leave nothing behind for
// long.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "world.h"

namespace kel::e2e {
namespace {

namespace fs = std::filesystem;

class DataFiles : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    mkdirs({"sub"});
    writeFile(tree(), at("sub") + "\n");
  }
  std::string tree() const { return home() + "/treedata.kel"; }
  std::vector<std::string> inHome() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(home())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string notRead(const std::string& path) {
    return "Kel: " + path + " is not a regular file, not read.\n";
  }
};

bool isFifo(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

TEST_F(DataFiles, AFifoToHandOffToIsWrittenWhereItStands) {
  const std::string fifo = at("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Session session{.env = {{"KELGOFILE", fifo}}, .timeoutSeconds = 10};
  // Nobody reads it: writing would wait for ever.
  Result r = kel({"-c", "sub"}, session);
  EXPECT_EQ(r.err, "Kel: " + fifo + " is a FIFO that no process reads, not written.\nKel: error " +
                       "opening file " + fifo + " for write.\n");
  EXPECT_TRUE(isFifo(fifo));
  // A reader gets the directory.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  r = kel({"-c", "sub"}, session);
  EXPECT_EQ(r.err, "");
  char buf[4096];
  ssize_t n = ::read(reader, buf, sizeof buf);
  ::close(reader);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(std::max<ssize_t>(n, 0))), at("sub") + "\n");
  EXPECT_TRUE(isFifo(fifo));
}

TEST_F(DataFiles, ASocketIsNeverReplaced) {
  const std::string path = at("socket");
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  path.copy(addr.sun_path, path.size());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  Result r = kel({"-c", "sub"}, "", "", {{"KELGOFILE", path}});
  ::close(s);
  EXPECT_EQ(r.err, "Kel: " + path + " is not a regular file, not written.\nKel: error opening " +
                       "file " + path + " for write.\n");
  struct stat st;
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

TEST_F(DataFiles, ANullDeviceSwitchesAFileOff) {
  // A copy of the null device, as only the superuser can make one.
  const std::string null = at("null");
  if (::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node here";
  fs::create_symlink(null, home() + "/stack.kel");
  Result r = kel({"-c", "sub"}, "", "", {{"KELGOFILE", null}});
  // It reads as an empty file, which holds no stack.
  EXPECT_EQ(r.err, "Kel: Error parsing stack\n");
  EXPECT_EQ(r.out, "-> sub\n");
  struct stat st;
  ASSERT_EQ(::lstat(null.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_TRUE(fs::is_symlink(home() + "/stack.kel"));
  EXPECT_EQ(inHome(), (std::vector<std::string>{"stack.kel", "treedata.kel"}));
}

TEST_F(DataFiles, DataFilesThatAreNoRegularFilesAreNotRead) {
  for (const char* name : {"ban.kel", "alias.kel", "stack.kel", "extra.kel", "treedata.kel"}) {
    const std::string file = home() + "/" + name;
    const std::string before = readFile(tree());
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    Result r = kel({"sub"}, Session{.timeoutSeconds = 10});
    EXPECT_NE(r.status, 128 + SIGKILL) << name;
    EXPECT_NE(r.err.find(notRead(file)), std::string::npos) << name << ": " << r.err;
    EXPECT_TRUE(isFifo(file)) << name;
    fs::remove(file);
    writeFile(tree(), before);
  }
  // An endless device, as a copy of /dev/zero that only the superuser can make.
  fs::remove(tree());
  if (::mknod(tree().c_str(), S_IFCHR | 0666, ::makedev(1, 5)) != 0)
    GTEST_SKIP() << "cannot make a device node here";
  Result r = kel({"-f", tree(), "sub"}, Session{.timeoutSeconds = 10});
  EXPECT_EQ(r.err, notRead(tree()) + "Kel: error opening treedata-file " + tree() + "\n");
  EXPECT_EQ(r.out, "-> sub\n");
}

// A directory that anyone can write to, as /tmp is, and a victim's file outside it.
class SharedDir : public DataFiles {
 protected:
  void SetUp() override {
    DataFiles::SetUp();
    mkdirs({"shared", "victim", "t/a"});
    fs::permissions(at("shared"), fs::perms::all | fs::perms::sticky_bit);
    writeFile(victim(), "export PATH\n");
  }
  std::string victim() const { return at("victim/.bashrc"); }
  // Plants a link at `link` to `target`, owned by another user; false when that is not possible.
  static bool plant(const std::string& target, const std::string& link) {
    fs::create_symlink(target, link);
    return ::lchown(link.c_str(), 65534, 65534) == 0;
  }
  static std::string notFollowed(const std::string& path) {
    return "Kel: " + path + " is a symbolic link in a directory that others can write, not " +
           "followed.\n";
  }
};

TEST_F(SharedDir, ALinkPlantedByAnotherUserIsNotFollowed) {
  if (!plant(victim(), at("shared/treedata.kel")) || !plant(victim(), at("shared/rtdata.kel")))
    GTEST_SKIP() << "only the superuser can plant a link as another user";
  const std::string failed =
      "Kel: error opening treefile for write.\nKel: Set TEMP environment variable if this is a "
      "read-only disk.\n";
  // The home directory cannot be written: the scan falls back to TMPDIR.
  Result r = kel({"-S", at("t")}, "", "", {{"KELHOME", at("missing")}, {"TMPDIR", at("shared")}});
  // (With no home, no main tree-data file can be built either.)
  EXPECT_EQ(r.err, notFollowed(at("shared/treedata.kel")) + failed +
                       "Kel: error: cannot open directory " + at("missing") + "\n");
  r = kel({"+S", at("shared")});
  EXPECT_EQ(r.err, notFollowed(at("shared/rtdata.kel")) + failed);
  EXPECT_EQ(readFile(victim()), "export PATH\n");
  EXPECT_TRUE(fs::is_symlink(at("shared/treedata.kel")));
}

TEST_F(SharedDir, TheUsersOwnLinksAreFollowed) {
  mkdirs({"real"});
  fs::create_symlink(at("real/treedata.kel"), at("shared/treedata.kel"));
  Result r = kel({"-S", at("t")}, "", "", {{"KELHOME", at("missing")}, {"TMPDIR", at("shared")}});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(at("real/treedata.kel")), at("t") + "\n" + at("t/a") + "\n");
  EXPECT_TRUE(fs::is_symlink(at("shared/treedata.kel")));
}

TEST_F(DataFiles, ARelativeGoFileMeansTheDirectoryKelStartedIn) {
  Result r = kel({"-c", "sub"}, "", "", {{"KELGOFILE", "go"}});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(at("go")), at("sub") + "\n");
  EXPECT_FALSE(exists(at("sub/go")));
}

TEST_F(DataFiles, AReplacementTakesAwayTheTemporariesOfKilledOnes) {
  for (const char* name : {".treedata.kel.Ab12Cd", ".treedata.kel.Live99", ".stack.kel.Zz9999",
                           ".treedata.kel.toolong", "treedata.kel.Ab12Cd"})
    writeFile(home() + "/" + name, "left over");
  // A replacement still being written holds its temporary locked.
  int live = ::open((home() + "/.treedata.kel.Live99").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  kel({"-S", at("sub")});
  EXPECT_EQ(inHome(), (std::vector<std::string>{".stack.kel.Zz9999", ".treedata.kel.Live99",
                                                ".treedata.kel.lock", ".treedata.kel.toolong",
                                                "treedata.kel", "treedata.kel.Ab12Cd"}));
  ::close(live);
  kel({"-c", "sub"});
  EXPECT_EQ(inHome(),
            (std::vector<std::string>{".stack.kel.lock", ".treedata.kel.Live99",
                                      ".treedata.kel.lock", ".treedata.kel.toolong", "stack.kel",
                                      "treedata.kel", "treedata.kel.Ab12Cd"}));
}

}  // namespace
}  // namespace kel::e2e
