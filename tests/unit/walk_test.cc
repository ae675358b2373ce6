// The walk on several threads against the walk on one: the same text in the same order, on a
// tree with odd names, links, special files, deep and over-long paths and directories left out
// or unreadable, however the work is shared out, and a prefix of it when the walk is stopped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/posix_walk.h"
#include "test_util.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

// One tree for the whole suite: making and removing it is what takes time.
class ParallelWalk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = makeTempDir();
    ASSERT_FALSE(root_.empty());
    fs::permissions(root_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    makeTree();
  }
  static void TearDownTestSuite() { removeTempDir(root_); }

  static void makeTree() {
    std::mt19937 rng(7);
    auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    const std::string odd[] = {"with space", "line\nfeed", "cr\rname", "back\\slash", "star*",
                               "Ünï",        "-dash",      ".hidden",  "pruned",      "x"};
    std::vector<fs::path> frontier = {root_ / "t"};
    fs::create_directory(frontier[0]);
    size_t made = 0;
    while (made < 600 && !frontier.empty()) {
      const fs::path dir = frontier[pick(frontier.size())];
      const size_t kids = pick(10) == 0 ? 30 + pick(40) : pick(5);
      for (size_t i = 0; i < kids; ++i, ++made) {
        std::string name = pick(8) == 0 ? odd[pick(std::size(odd))] : "d";
        name += std::to_string(made);
        fs::create_directory(dir / name);
        frontier.push_back(dir / name);
        if (pick(6) == 0) writeWholeFile(dir / ("file" + std::to_string(made)), "x");
      }
    }
    const fs::path t = root_ / "t";
    // Links to directories are not followed, a FIFO is no directory.
    fs::create_directory_symlink(t, t / "loop");
    fs::create_directory_symlink(root_, t / "d1" / "up");
    ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0644), 0);
    // A chain of paths past DD_MAXDIR characters, and a deep narrow one.
    fs::path longChain = t / "long";
    for (int i = 0; i < 12; ++i) longChain /= std::string(200, static_cast<char>('a' + i));
    fs::path deepChain = t / "deep";
    for (int i = 0; i < 100; ++i) deepChain /= "n";
    fs::create_directories(longChain);
    fs::create_directories(deepChain);
    // Unreadable for anyone but the superuser.
    fs::create_directories(t / "locked" / "inner");
    fs::create_directories(t / "noread" / "inner");
    fs::create_directories(t / "nosearch" / "inner");
    fs::permissions(t / "locked", fs::perms::none);
    fs::permissions(t / "noread", fs::perms::owner_exec | fs::perms::others_exec);
    fs::permissions(t / "nosearch", fs::perms::owner_read | fs::perms::others_read);
  }

  // A directory whose name begins with "pruned" is left out with everything below it.
  static bool pruned(const std::string& path) {
    return path.compare(path.rfind('/') + 1, 6, "pruned") == 0;
  }

  // The text of the walk on one thread: each path visited, ended by a NUL.
  static std::string plainWalk() {
    std::string text;
    sys().walkDirs(start(), [&text](const std::string& path) {
      if (pruned(path)) return WalkAction::Prune;
      text += path + '\0';
      return WalkAction::Descend;
    });
    return text;
  }

  // The same text from the walk shared out as `tuning` says; the sink takes `pieces` pieces at
  // most. Each piece holds whole directories, as many as the walk says.
  static std::string sharedWalk(const WalkTuning& tuning, size_t pieces = SIZE_MAX) {
    std::string text;
    size_t taken = 0;
    auto format = [](const std::string& path, std::string& out) {
      if (pruned(path)) return WalkAction::Prune;
      out += path + '\0';
      return WalkAction::Descend;
    };
    auto sink = [&](std::string_view piece, size_t dirs) {
      EXPECT_EQ(static_cast<size_t>(std::count(piece.begin(), piece.end(), '\0')), dirs);
      EXPECT_EQ(piece.back(), '\0');
      text += piece;
      return ++taken < pieces;
    };
    EXPECT_TRUE(walkInOrder(start(), format, sink, tuning));
    return text;
  }

  static std::string start() { return (root_ / "t").string(); }

  static inline fs::path root_;
};

// Threads, piece sizes and limits on the text held ahead, down to a piece per directory and
// nothing held ahead, each run several times: the text is always that of the plain walk.
TEST_F(ParallelWalk, SameTextInTheSameOrderHoweverTheWorkIsShared) {
  const std::string plain = plainWalk();
  ASSERT_GT(plain.size(), 50000u);
  ASSERT_NE(plain.find("/locked\0"), std::string::npos);
  ASSERT_EQ(plain.find("/pruned"), std::string::npos);
  const WalkTuning tunings[] = {
      {1, 1 << 16, 16 << 20}, {2, 1 << 16, 16 << 20}, {2, 1, 1 << 20}, {2, 64, 256}, {4, 1, 1},
      {3, 4096, 1},
  };
  for (const auto& tuning : tunings) {
    SCOPED_TRACE(std::to_string(tuning.threads) + " threads, pieces of " +
                 std::to_string(tuning.pieceSize) + ", " + std::to_string(tuning.aheadLimit) +
                 " ahead");
    for (int run = 0; run < 10; ++run) ASSERT_EQ(sharedWalk(tuning), plain) << "run " << run;
  }
}

// A sink that stops the walk has taken a prefix of the text, and the walk ends.
TEST_F(ParallelWalk, StoppedBySinkAfterAPrefix) {
  const std::string plain = plainWalk();
  for (size_t pieces : {1u, 2u, 3u, 10u, 50u}) {
    for (int run = 0; run < 5; ++run) {
      const std::string text = sharedWalk({2, 64, 512}, pieces);
      EXPECT_EQ(plain.compare(0, text.size(), text), 0) << pieces << " pieces";
      EXPECT_LT(text.size(), plain.size());
    }
  }
}

// Directories that cannot be read are left out alike, when the walk runs as someone other than
// the superuser.
TEST_F(ParallelWalk, UnreadableDirectoriesLeftOutAlike) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const std::string plain = plainWalk();
    bool same = true;
    for (int run = 0; run < 10 && same; ++run) same = sharedWalk({2, 1, 64}) == plain;
    // Those that cannot be read are left out; what lies in one that cannot be searched too.
    const bool locked = plain.find("/locked") == std::string::npos &&
                        plain.find("/noread") == std::string::npos &&
                        plain.find(std::string("/nosearch\0", 10)) != std::string::npos &&
                        plain.find("/nosearch/inner") == std::string::npos;
    const char verdict = same && locked ? 'y' : 'n';
    ::_exit(::write(pipeFds[1], &verdict, 1) == 1 ? 0 : 3);
  }
  ::close(pipeFds[1]);
  char verdict = '?';
  EXPECT_EQ(::read(pipeFds[0], &verdict, 1), 1);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(verdict, 'y');
}

}  // namespace
}  // namespace kel
