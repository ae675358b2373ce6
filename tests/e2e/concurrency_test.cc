// Runs of kel at the same time: whatever each of them writes to the data files survives the
// others, every line stays whole, and a lock that another run keeps makes a run give up that
// write after a while instead of hanging.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "world.h"

namespace kel::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 40;
// Races test that nothing is lost, not how fast the machine is: runs wait for locks as long as
// it takes.
const std::map<std::string, std::optional<std::string>> kRacing = {{"KELGOFILE", std::nullopt},
                                                                   {"KEL_LOCK_WAIT", "600"}};

std::vector<std::string> linesOf(const std::string& content) {
  std::vector<std::string> lines;
  std::istringstream in(content);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& line : lines) s += line + "\n";
  return s;
}

// Holds a data file's lock as another run would, until destroyed.
class HeldLock {
 public:
  explicit HeldLock(const std::string& lockFile)
      : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~HeldLock() { ::close(fd_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

// Whether the process `pid` has the file `path` open.
bool holdsOpen(int pid, const std::string& path) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code linkError;
    if (fs::read_symlink(fd.path(), linkError) == path) return true;
  }
  return false;
}

class Concurrency : public World {
 protected:
  std::string tree() const { return home() + "/treedata.kel"; }
  std::string stackFile() const { return home() + "/stack.kel"; }

  // `count` lines of directories that do not exist and that no name typed below matches.
  std::vector<std::string> padding(int count) const {
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    char number[16];
    for (int i = 0; i < count; ++i) {
      std::snprintf(number, sizeof number, "%07d", i);
      lines.push_back(at("pad/") + number + "/some/deeper/directory");
    }
    return lines;
  }

  // Makes a home tree of `count` x 51 directories; returns what a scan of the home lists.
  std::vector<std::string> homeTree(int count) {
    std::vector<std::string> lines{home()};
    for (int i = 0; i < count; ++i) {
      const std::string top = home() + "/h" + std::to_string(i);
      lines.push_back(top);
      for (int j = 0; j < 50; ++j) {
        lines.push_back(top + "/s" + std::to_string(j));
        fs::create_directories(lines.back());
      }
    }
    return lines;
  }

  // Waits until `done` holds.
  static void waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waited in vain";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Waits until every process of `pids` has `path` open: it is then waiting for that lock.
  static void waitUntilWaiting(const std::vector<int>& pids, const std::string& path) {
    for (int pid : pids) ASSERT_NO_FATAL_FAILURE(waitFor([&] { return holdsOpen(pid, path); }));
  }
};

TEST_F(Concurrency, ParallelJumpsKeepEveryStackEntry) {
  // Jumps to new directories, and steps back through the stack among them.
  std::vector<Launch> runs;
  std::vector<std::string> dirs{at("first")};
  for (int i = 0; i < kRuns; ++i) {
    dirs.push_back(at(std::string(1, 'd') + std::to_string(i)));
    runs.push_back({{"-z", "100", "-c", dirs.back()}, "", kRacing});
    if (i % 2 == 0) runs.push_back({{"-z", "100", "-"}, "", kRacing});
  }
  for (const auto& d : dirs) fs::create_directories(d);
  for (int round = 0; round < 3; ++round) {
    writeFile(stackFile(), "0 0\n" + dirs[0] + "\n");
    start(runs);
    for (const auto& r : finish()) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
    }
    // Every directory entered is there once, the newest in the last slot; the steps moved only
    // the current entry.
    auto lines = linesOf(readFile(stackFile()));
    ASSERT_FALSE(lines.empty());
    int lastadded = -1;
    int current = -1;
    EXPECT_EQ(std::sscanf(lines[0].c_str(), "%d %d", &lastadded, &current), 2);
    EXPECT_EQ(lastadded, kRuns);
    EXPECT_TRUE(current >= 0 && current <= kRuns) << current;
    lines.erase(lines.begin());
    EXPECT_EQ(lines[0], dirs[0]);
    EXPECT_EQ(sorted(lines), sorted(dirs)) << "round " << round;
  }
}

TEST_F(Concurrency, StaleRewriteKeepsWhatIsAppendedMeanwhile) {
  const auto pad = padding(200000);
  std::vector<std::string> old = pad;
  old.insert(old.begin() + 100000, {at("gone"), at("gone/sub")});
  std::vector<Launch> runs;
  std::vector<std::string> appended;
  for (int i = 0; i < kRuns; ++i) {
    const std::string here = at("a/" + std::to_string(i));
    fs::create_directories(here);
    appended.push_back(here);
    runs.push_back({{"-a"}, here, kRacing});
  }
  fs::create_directories(at("made"));
  for (int i = 0; i < kRuns; ++i) {
    appended.push_back(at("made/" + std::to_string(i)));
    runs.push_back({{"-m", appended.back()}, "", kRacing});
  }
  for (int round = 0; round < 3; ++round) {
    writeFile(tree(), joined(old));
    for (int i = 0; i < kRuns; ++i) fs::remove(at("made/" + std::to_string(i)));
    // The appends start once the stale run has found that it cannot enter the directory and
    // is about to rewrite the index.
    const std::string cannot = "Kel: Cannot change to " + at("gone") + "\n";
    const int stale = start({{{"gone"}, "", kRacing}})[0];
    ASSERT_NO_FATAL_FAILURE(waitFor([&] { return errorSoFar(stale) == cannot; }));
    start(runs);
    const auto results = finish();
    EXPECT_EQ(results[0].err, cannot);
    for (size_t i = 1; i < results.size(); ++i) {
      EXPECT_EQ(results[i].status, 0);
      EXPECT_EQ(results[i].err, "");
    }
    // The stale lines are gone, the others keep their order, and every appended line is there.
    auto lines = linesOf(readFile(tree()));
    ASSERT_EQ(lines.size(), pad.size() + appended.size()) << "round " << round;
    EXPECT_TRUE(std::equal(pad.begin(), pad.end(), lines.begin())) << "round " << round;
    EXPECT_EQ(sorted({lines.begin() + static_cast<long>(pad.size()), lines.end()}),
              sorted(appended))
        << "round " << round;
  }
}

TEST_F(Concurrency, StaleRewriteNeverBringsBackTheIndexThatAScanReplaced) {
  const auto scanned = homeTree(4);
  // How long the clean-up takes, and so whether the scan finishes while it runs, depends on the
  // size of the old index: a few sizes are tried.
  for (int lines : {20000, 50000, 100000, 20000, 50000, 100000}) {
    auto old = padding(lines);
    old.insert(old.begin() + lines / 2, at("gone"));
    writeFile(tree(), joined(old));
    start({{{"-s"}, "", kRacing}, {{"gone"}, "", kRacing}});
    const auto results = finish();
    EXPECT_EQ(results[0].status, 0);
    EXPECT_EQ(results[0].err, "");
    // The search may find the stale line in the old index or nothing in the new one.
    EXPECT_EQ(results[1].status, 1);
    EXPECT_EQ(sorted(linesOf(readFile(tree()))), sorted(scanned)) << lines << " lines";
  }
}

TEST_F(Concurrency, ParallelRemovalsOfStalePathsRemoveEveryOne) {
  const auto pad = padding(2000);
  std::vector<std::string> old;
  std::vector<Launch> runs;
  for (int i = 0; i < kRuns; ++i) {
    const std::string name = "gone" + std::to_string(i);
    old.insert(old.end(), pad.begin() + i * 50, pad.begin() + (i + 1) * 50);
    old.push_back(at(name));
    old.push_back(at(name + "/below"));
    runs.push_back({{name}, "", kRacing});
  }
  for (int round = 0; round < 3; ++round) {
    writeFile(tree(), joined(old));
    start(runs);
    const auto results = finish();
    for (int i = 0; i < kRuns; ++i) {
      EXPECT_EQ(results[i].status, 1);
      EXPECT_EQ(results[i].err, "Kel: Cannot change to " + at("gone" + std::to_string(i)) + "\n");
    }
    EXPECT_EQ(readFile(tree()), joined(pad)) << "round " << round;
  }
}

TEST_F(Concurrency, AppendsThatFinishWhileAScanRunsAreKeptByItsReplacement) {
  const auto scanned = homeTree(2);
  writeFile(tree(), joined(padding(1000)));
  std::vector<Launch> appends;
  std::vector<std::string> appended;
  for (int i = 0; i < kRuns; ++i) {
    appended.push_back(at("elsewhere/" + std::to_string(i)));
    fs::create_directories(appended.back());
    appends.push_back({{"-a"}, appended.back(), kRacing});
  }
  const std::string lockFile = home() + "/.treedata.kel.lock";
  std::vector<Result> results;
  {
    // The scan walks the home while the index is locked, and then waits to replace it; the
    // appends start only then and wait too. Whichever gets the lock first, nothing is lost.
    HeldLock held(lockFile);
    const auto scan = start({{{"-s"}, "", kRacing}});
    ASSERT_NO_FATAL_FAILURE(waitUntilWaiting(scan, lockFile));
    const auto pids = start(appends);
    ASSERT_NO_FATAL_FAILURE(waitUntilWaiting(pids, lockFile));
  }
  results = finish();
  for (const auto& r : results) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
  }
  auto expected = scanned;
  expected.insert(expected.end(), appended.begin(), appended.end());
  EXPECT_EQ(sorted(linesOf(readFile(tree()))), sorted(expected));
}

TEST_F(Concurrency, ALockHeldTooLongLeavesTheWriteOutInsteadOfHanging) {
  mkdirs({"x"});
  writeFile(tree(), at("x") + "\n");
  const std::string treeLock = home() + "/.treedata.kel.lock";
  const std::string stackLock = home() + "/.stack.kel.lock";
  HeldLock heldTree(treeLock);
  HeldLock heldStack(stackLock);
  // Both runs wait at the same time.
  start({{{"-a"}, at("x"), {{"KELGOFILE", std::nullopt}}},
         {{"-c", "x"}, "", {{"KEL_LOCK_WAIT", "2"}}}});
  const auto results = finish(30);
  // The append asked for is not done.
  EXPECT_EQ(results[0].status, 1);
  EXPECT_EQ(results[0].out, "");
  EXPECT_EQ(results[0].err, "Kel: cannot lock " + tree() + ": another process has held " +
                                treeLock + " for 5 seconds.\nKel: error opening file " + tree() +
                                " for write.\n");
  EXPECT_EQ(readFile(tree()), at("x") + "\n");
  // The jump still goes where it was asked to; only the stack stays as it was.
  EXPECT_EQ(results[1].status, 0);
  EXPECT_EQ(results[1].err, "Kel: cannot lock " + stackFile() + ": another process has held " +
                                stackLock + " for 2 seconds.\nKel: Error opening stack-file " +
                                stackFile() + " for write.\n");
  EXPECT_EQ(wentTo(), at("x"));
  EXPECT_FALSE(exists(stackFile()));
}

}  // namespace
}  // namespace kel::e2e
