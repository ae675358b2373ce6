// The locks of data files: what they keep out, where the lock file lies and what it may be, the
// messages when a lock cannot be had and what is then left alone; reading what is appended to a
// file after a moment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/datafile.h"
#include "core/platform.h"
#include "match/aliases.h"
#include "stack/kelstack.h"
#include "stack/stackfile.h"
#include "test_platform.h"
#include "test_util.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

class Locks : public TempDir {
 protected:
  std::string at(const std::string& rel) const { return dir_ + "/" + rel; }
  std::unique_ptr<FileLock> tryLock(const std::string& path, LockError* why = nullptr) {
    return sys().lock(path, milliseconds(0), why);
  }
};

TEST_F(Locks, KeepOtherHoldersOutUntilLetGo) {
  // A lock file of an earlier run is used as it is, never emptied.
  writeWholeFile(at(".tree.kel.lock"), "kept");
  auto first = tryLock(at("tree.kel"));
  ASSERT_TRUE(first);
  LockError why;
  EXPECT_FALSE(sys().lock(at("tree.kel"), milliseconds(30), &why));
  EXPECT_EQ(why.kind, LockError::Kind::Busy);
  EXPECT_EQ(why.lockFile, at(".tree.kel.lock"));
  // Another file's lock is another lock.
  EXPECT_TRUE(tryLock(at("stack.kel")));
  first.reset();
  EXPECT_TRUE(tryLock(at("tree.kel")));
  EXPECT_EQ(readWholeFile(at(".tree.kel.lock")), "kept");
}

TEST_F(Locks, ANewLockFileIsPrivate) {
  ASSERT_TRUE(tryLock(at("tree.kel")));
  struct stat st;
  ASSERT_EQ(::lstat(at(".tree.kel.lock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(Locks, ALinkedDataFileIsLockedBesideItsTarget) {
  fs::create_directory(at("real"));
  writeWholeFile(at("real/tree.kel"), "/a\n");
  fs::create_symlink("real/tree.kel", at("tree.kel"));
  auto lock = tryLock(at("tree.kel"));
  ASSERT_TRUE(lock);
  EXPECT_TRUE(fs::exists(at("real/.tree.kel.lock")));
  EXPECT_FALSE(tryLock(at("real/tree.kel")));
}

TEST_F(Locks, NothingButARegularFileServesAsTheLockFile) {
  // A link is not followed, whether its target exists or not; a FIFO is not opened.
  writeWholeFile(at("target"), "untouched");
  fs::create_symlink(at("target"), at(".a.kel.lock"));
  fs::create_symlink(at("nowhere"), at(".b.kel.lock"));
  ASSERT_EQ(::mkfifo(at(".c.kel.lock").c_str(), 0600), 0);
  for (const char* name : {"a.kel", "b.kel", "c.kel"}) {
    SCOPED_TRACE(name);
    LockError why;
    EXPECT_FALSE(tryLock(at(name), &why));
    EXPECT_EQ(why.kind, LockError::Kind::NotRegular);
  }
  EXPECT_EQ(readWholeFile(at("target")), "untouched");
  EXPECT_FALSE(fs::exists(at("nowhere")));
}

TEST_F(Locks, WhereNoFileCanBeMadeNoLockIsNeeded) {
  // Nothing could replace a file there either; what is tried on it fails on its own.
  writeWholeFile(at("file"), "");
  EXPECT_TRUE(tryLock(at("missing/tree.kel")));
  EXPECT_TRUE(tryLock(at("file/tree.kel")));
  EXPECT_FALSE(fs::exists(at("missing")));
}

TEST_F(Locks, ALockThatCannotBeHadIsReportedAndNothingIsWritten) {
  const std::string tree = at("tree.kel");
  const std::string stack = at("stack.kel");
  writeWholeFile(tree, "/old\n");
  writeWholeFile(stack, "0 0\n/old\n");
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  struct Case {
    int error;
    std::string reason;
  };
  for (const auto& c : {
           Case{EWOULDBLOCK, "another process has held " + tree + ".lock for 5 seconds"},
           Case{ENOLCK, "the file system of " + tree + ".lock keeps no locks"},
           Case{ENOSPC, tree + ".lock: No space left on device"},
       }) {
    SCOPED_TRACE(c.reason);
    FaultyPlatform failing;
    failing.fail({.call = Call::Lock, .nth = 0, .error = c.error});
    ScopedPlatform scoped(failing);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(addCurrentPath(tree, true, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kel: cannot lock " + tree + ": " + c.reason +
                                                          ".\nKel: error opening file " + tree +
                                                          " for write.\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(readWholeFile(tree), "/old\n");
  }
  // The stack changes for the run, not in the file.
  FaultyPlatform failing;
  failing.fail({.call = Call::Lock, .nth = 0, .error = ENOLCK});
  ScopedPlatform scoped(failing);
  auto ks = KelStackNew(10);
  readStackFile(ks.get(), stack);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(updateStackFile(ks.get(), stack, [](KelStack* s) {
    stackRemember(s, "/new");
    return true;
  }));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Kel: cannot lock " + stack + ": the file system of " + stack +
                ".lock keeps no locks.\nKel: Error opening stack-file " + stack + " for write.\n");
  EXPECT_EQ(ks->size, 2);
  EXPECT_EQ(readWholeFile(stack), "0 0\n/old\n");
}

TEST_F(Locks, AStackChangeIsMadeOnTheFileAsItIsNow) {
  const std::string stack = at("stack.kel");
  writeWholeFile(stack, "0 0\n/a\n");
  auto ks = KelStackNew(10);
  readStackFile(ks.get(), stack);
  // Another run adds an entry after this one read the file.
  writeWholeFile(stack, "1 1\n/a\n/b\n");
  EXPECT_TRUE(updateStackFile(ks.get(), stack, [](KelStack* s) {
    stackRemember(s, "/c");
    return true;
  }));
  EXPECT_EQ(readWholeFile(stack), "2 2\n/a\n/b\n/c\n");
  // A change that changes nothing writes nothing.
  writeWholeFile(stack, "garbage");
  EXPECT_FALSE(updateStackFile(ks.get(), stack, [](KelStack*) { return false; }));
  EXPECT_EQ(readWholeFile(stack), "garbage");
}

std::string readAll(InputFile& in) {
  std::string s;
  char buf[4];  // small, so that lines span reads
  for (long n; (n = in.read(buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
  return s;
}

TEST_F(Locks, WhatIsAppendedLaterIsReadFromTheLineAfterTheLastWholeOne) {
  const std::string file = at("tree.kel");
  struct Case {
    std::string before, after, read;
  };
  for (const auto& c : {Case{"", "/a\n", "/a\n"}, Case{"/a\n/b\n", "/c\n/d\n", "/c\n/d\n"},
                        // A line being written when the file was opened counts as written before.
                        Case{"/a\n/par", "tial\n/e\n", "/e\n"}, Case{"/a\n/par", "tial\n", ""}}) {
    SCOPED_TRACE(c.before + "|" + c.after);
    writeWholeFile(file, c.before);
    auto in = sys().openAppended(file);
    ASSERT_TRUE(in);
    // The writer of the line goes on with it where it stands.
    std::ofstream(file, std::ios::binary | std::ios::app) << c.after;
    EXPECT_EQ(readAll(*in), c.read);
  }
  EXPECT_FALSE(sys().openAppended(at("missing")));
}

}  // namespace
}  // namespace kel
