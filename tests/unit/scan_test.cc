// The scanner and the walk beneath it, where the end-to-end runs cannot reach: drive prefixes,
// failures while writing, an interrupted scan and directories that cannot be read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "core/platform.h"
#include "scan/scanner.h"
#include "test_platform.h"
#include "test_util.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

class ScanDir : public TempDir {
 protected:
  // Names of the entries of `dir`, sorted.
  static std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Drives c: and d: made of real directories, "\" a separator, as on a system with drives.
using DriveScan = ScanDir;

TEST_F(DriveScan, PathsKeepOrLoseTheirDriveAsUseHomeSays) {
  fs::create_directories(root_ / "c");
  fs::create_directories(root_ / "d" / "src" / "x");
  fs::create_directories(root_ / "d" / "src" / "a\\b");
  EmulatedPlatform drives({.drives = {{2, (root_ / "c").string()}, {3, (root_ / "d").string()}},
                           .backslashSeparates = true});
  ScopedPlatform scoped(drives);
  ASSERT_EQ(sys().chdir("c:/"), 0);
  struct Case {
    std::string tree;
    bool relative;
    bool useHome;
    fs::path written;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // Without a home directory a file name without a drive lies on the drive of the scan.
      {"/tree.kel", false, false, root_ / "d/tree.kel", {"/src", "/src/a/b", "/src/x"}},
      {"c:/tree.kel", false, true, root_ / "c/tree.kel", {"d:/src", "d:/src/a/b", "d:/src/x"}},
      {"c:/rel.kel", true, true, root_ / "c/rel.kel", {"", "a/b", "x"}},
      {"/rel.kel", true, false, root_ / "d/rel.kel", {"", "a/b", "x"}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(sys().chdir("c:/"), 0);
    std::string start = "D:\\src\\";
    std::string tree = c.tree;
    scanDisk(start, tree, c.relative, false, c.useHome, nullptr);
    EXPECT_EQ(start, c.useHome ? "d:/src" : "/src");
    std::istringstream in(readWholeFile(c.written));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty()) << c.tree;
    EXPECT_EQ(lines.front(), c.lines.front()) << c.tree;
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, c.lines) << c.tree;
  }
}

using FailedScan = ScanDir;

TEST_F(FailedScan, TheOldIndexSurvivesAFailedWriteOrRename) {
  // Enough directories for several pieces of output.
  for (int i = 0; i < 700; ++i)
    fs::create_directories(root_ / "t" / (std::to_string(i) + std::string(100, 'x')));
  const fs::path tree = root_ / "home" / "treedata.kel";
  fs::create_directories(tree.parent_path());
  writeWholeFile(tree, "old\n");
  // The first write fails, a later one fails, or the rename fails.
  for (auto [call, nth] : {std::pair{Call::Write, 1}, {Call::Write, 2}, {Call::Commit, 1}}) {
    FaultyPlatform failing;
    failing.fail({.call = call, .nth = nth, .error = ENOSPC});
    ScopedPlatform scoped(failing);
    std::string start = (root_ / "t").string();
    std::string name = tree.string();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scanDisk(start, name, false, false, true, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Kel: error writing treefile " + tree.string() + "\n");
    EXPECT_EQ(readWholeFile(tree), "old\n");
    EXPECT_EQ(entries(tree.parent_path()),
              (std::vector<std::string>{".treedata.kel.lock", "treedata.kel"}));
  }
}

TEST_F(FailedScan, AppendingToAFullDiskAddsNoPartOfALine) {
  for (int i = 0; i < 1000; ++i)
    fs::create_directories(root_ / "t" / (std::to_string(i) + std::string(100, 'x')));
  const fs::path tree = root_ / "treedata.kel";
  writeWholeFile(tree, "old\n");
  // A file size limit stands in for a full disk: writes past it fail.
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 100000;
  auto previous = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string start = (root_ / "t").string();
  std::string name = tree.string();
  testing::internal::CaptureStderr();
  scanDisk(start, name, false, true, true, nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(err, "Kel: error writing treefile " + tree.string() + "\n");
  EXPECT_EQ(readWholeFile(tree), "old\n");
}

TEST_F(FailedScan, AStartThatCannotBeEnteredLeavesTheIndexAlone) {
  fs::create_directories(root_ / "t" / "sub");
  const fs::path tree = root_ / "treedata.kel";
  writeWholeFile(tree, "old\n");
  // The directory can be listed and not entered, as one without search permission is for
  // anyone but root.
  FaultyPlatform platform;
  platform.fail({.call = Call::Chdir, .nth = 0, .path = (root_ / "t").string(), .error = EACCES});
  ScopedPlatform scoped(platform);
  std::string start = (root_ / "t").string();
  std::string name = tree.string();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(scanDisk(start, name, false, false, true, nullptr));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Kel: error: cannot open directory " + start + "\n");
  EXPECT_EQ(readWholeFile(tree), "old\n");
}

using InterruptedScan = ScanDir;

TEST_F(InterruptedScan, LeavesTheOldIndexAndNoTemporaryFile) {
  for (int i = 0; i < 100; ++i) fs::create_directories(root_ / "t" / std::to_string(i));
  const fs::path tree = root_ / "home" / "treedata.kel";
  fs::create_directories(tree.parent_path());
  writeWholeFile(tree, "old\n");
  auto scan = [&] {
    // The walk is interrupted at its tenth directory.
    FaultyPlatform walk;
    walk.fail({.call = Call::Visit, .nth = 10, .action = [] { ::raise(SIGINT); }});
    ScopedPlatform scoped(walk);
    std::string start = (root_ / "t").string();
    std::string name = tree.string();
    scanDisk(start, name, false, false, true, nullptr);
  };
  EXPECT_EXIT(scan(), testing::KilledBySignal(SIGINT), "");
  EXPECT_EQ(readWholeFile(tree), "old\n");
  EXPECT_EQ(entries(tree.parent_path()), std::vector<std::string>{"treedata.kel"});
  // With no replacement pending, the action is the default one again.
  struct sigaction now;
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

using Walk = ScanDir;

// Collects the paths a walk visits, relative to `root`, in order; `prune` is not descended
// into and the walk stops at `stop`.
std::vector<std::string> walk(const fs::path& root, const std::string& prune = "",
                              const std::string& stop = "") {
  std::vector<std::string> seen;
  const std::string base = root.string();
  sys().walkDirs(base, [&](const std::string& path) {
    std::string rel = path == base ? "." : path.substr(base.size() + 1);
    seen.push_back(rel);
    if (rel == stop) return WalkAction::Stop;
    return rel == prune ? WalkAction::Prune : WalkAction::Descend;
  });
  return seen;
}

TEST_F(Walk, PruneAndStop) {
  fs::create_directories(root_ / "only" / "pruned" / "below");
  fs::create_directories(root_ / "only" / "last");
  auto seen = walk(root_, "only/pruned");
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{".", "only", "only/last", "only/pruned"}));
  EXPECT_EQ(walk(root_, "", "only"), (std::vector<std::string>{".", "only"}));
  EXPECT_FALSE(sys().walkDirs((root_ / "missing").string(),
                              [](const std::string&) { return WalkAction::Descend; }));
}

TEST_F(Walk, DirectoriesThatCannotBeReadAreLeftOut) {
  fs::create_directories(root_ / "open" / "kid");
  fs::create_directories(root_ / "locked" / "inner");
  fs::create_directories(root_ / "noread" / "inner");
  fs::create_directories(root_ / "nosearch" / "inner");
  fs::permissions(root_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(root_ / "locked", fs::perms::none);
  fs::permissions(root_ / "noread", fs::perms::owner_exec | fs::perms::others_exec);
  fs::permissions(root_ / "nosearch", fs::perms::owner_read | fs::perms::others_read);
  // The superuser reads everything: the walk runs as nobody in a child process.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    std::string out;
    for (const auto& p : walk(root_)) out += p + "\n";
    ::_exit(::write(pipeFds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0
                                                                                            : 3);
  }
  ::close(pipeFds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> seen;
  std::istringstream in(got);
  for (std::string line; std::getline(in, line);) seen.push_back(line);
  std::sort(seen.begin(), seen.end());
  // A directory that can be listed but not searched is listed; what lies in it cannot be opened.
  EXPECT_EQ(seen, (std::vector<std::string>{".", "nosearch", "open", "open/kid"}));
}

}  // namespace
}  // namespace kel
