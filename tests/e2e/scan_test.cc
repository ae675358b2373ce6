// Scanning trees into tree-data files: -s, -S, +S, -A, -E, -x, -xf, the automatic build of a
// missing main file and the fallback to a temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "world.h"

namespace kel::e2e {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& content) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t nl; (nl = content.find('\n', from)) != std::string::npos; from = nl + 1)
    lines.push_back(content.substr(from, nl - from));
  if (from < content.size()) lines.push_back(content.substr(from));
  return lines;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Whether the lines are a depth-first pre-order walk from the first line: each line is a
// child of the line before it or of one of that line's ancestors still open.
bool isPreorder(const std::vector<std::string>& lines) {
  std::vector<std::string> open;
  for (const auto& line : lines) {
    while (!open.empty() && line.compare(0, open.back().size() + 1, open.back() + "/") != 0)
      open.pop_back();
    if (open.empty() && &line != &lines.front()) return false;
    if (!open.empty() && line.find('/', open.back().size() + 1) != std::string::npos)
      return false;
    open.push_back(line);
  }
  return true;
}

class Scan : public World {
 protected:
  // The tree t: hidden and oddly named directories, files, links, a name with a line feed and
  // one with a carriage return, and a chain of long names that passes 1023 characters.
  void SetUp() override {
    World::SetUp();
    mkdirs({"t/a/b/c", "t/ab", "t/.git/objects", "t/d", "t/with space", "t/a*b", "t/caf\xc3\xa9",
            "t/nl\nx/sub", "t/cr\rx"});
    writeFile(at("t/a/file"), "");
    writeFile(at("t/.git/config"), "");
    fs::create_directory_symlink(at("t/a"), at("t/link"));
    fs::create_directory_symlink(root(), at("t/loop"));
    fs::create_symlink(at("t/missing"), at("t/dangling"));
    std::string chain = "t/long";
    mkdirs({chain});
    kept_ = {"t", "t/a", "t/a/b", "t/a/b/c", "t/ab", "t/.git", "t/.git/objects", "t/d",
             "t/with space", "t/a*b", "t/caf\xc3\xa9", chain};
    while (true) {
      chain += "/" + std::string(200, 'l');
      mkdirs({chain});
      if (at(chain).size() > 1023) break;
      kept_.push_back(chain);
    }
    mkdirs({chain + "/below"});
    writeFile(home() + "/treedata.kel", "old\n");
  }

  std::string tree() const { return readFile(home() + "/treedata.kel"); }

  // Full paths of `rels`, sorted.
  std::vector<std::string> full(const std::vector<std::string>& rels) const {
    std::vector<std::string> out;
    for (const auto& r : rels) out.push_back(at(r));
    return sorted(out);
  }

  std::string waitLine(const std::string& start) const {
    return "Kel: Please wait. (re)Scanning disk. Building treedata-file from " + start + "\n";
  }

  std::vector<std::string> kept_;
};

TEST_F(Scan, AbsoluteScanWritesEachDirectoryOnceDepthFirst) {
  Result r = kel({"-S", "t/./"});
  EXPECT_EQ(r.out, waitLine("t"));
  EXPECT_EQ(r.err, "");
  auto lines = linesOf(tree());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), at("t"));
  EXPECT_TRUE(isPreorder(lines));
  EXPECT_EQ(sorted(lines), full(kept_));
}

TEST_F(Scan, RelativeScanWritesPathsBelowTheScannedDirectory) {
  Result r = kel({"+S", at("t")});
  EXPECT_EQ(r.out, waitLine(at("t")));
  EXPECT_EQ(tree(), "old\n");
  auto lines = linesOf(readFile(at("t/rtdata.kel")));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "");
  std::vector<std::string> expected;
  for (const auto& k : kept_)
    if (k != "t") expected.push_back(k.substr(2));
  EXPECT_EQ(sorted({lines.begin() + 1, lines.end()}), sorted(expected));
}

TEST_F(Scan, ReplaceAndAppendModes) {
  mkdirs({"small/x"});
  const std::string small = at("small") + "\n" + at("small/x") + "\n";
  kel({"-S", "small"});
  EXPECT_EQ(tree(), small);
  // Appending twice keeps every earlier line and adds the tree twice more.
  Result r = kel({"-A", "small", "-A", at("small")});
  EXPECT_EQ(r.out, waitLine("small") + waitLine(at("small")));
  EXPECT_EQ(tree(), small + small + small);
  kel({"-E", "small"});
  kel({"-E", "small"});
  EXPECT_EQ(readFile(home() + "/extra.kel"), small + small);
  EXPECT_EQ(tree(), small + small + small);
}

TEST_F(Scan, ScanningLeavesTheCurrentDirectoryAlone) {
  Result r = kel({"-S", "t", "-m", "made"}, "", at("t/a"));
  EXPECT_TRUE(exists(at("t/a/made")));
  auto lines = linesOf(tree());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), at("t/a/made"));
}

TEST_F(Scan, HomeScanAndAutomaticBuild) {
  mkdirs({"home/proj/src"});
  const std::string homeTree = home() + "\n" + home() + "/proj\n" + home() + "/proj/src\n";
  Result r = kel({"-s"});
  EXPECT_EQ(r.out, waitLine(home()));
  EXPECT_EQ(tree(), homeTree);
  EXPECT_EQ(wentTo(), "");

  // A missing main file is built before anything else happens, even when nothing is searched.
  fs::remove(home() + "/treedata.kel");
  r = kel({});
  EXPECT_EQ(r.out, waitLine(home()) + "-> " + home() + "\n");
  EXPECT_EQ(tree(), homeTree);
  EXPECT_EQ(wentTo(), home());
  // An existing one is not rebuilt, and with -f the main file plays no part.
  EXPECT_EQ(kel({}).out, "-> " + home() + "\n");
  fs::remove(home() + "/treedata.kel");
  EXPECT_EQ(kel({"-f", at("none.kel")}).out, "-> " + home() + "\n");
  EXPECT_FALSE(exists(home() + "/treedata.kel"));
  // The file built on first use is the one searched.
  r = kel({"src"});
  EXPECT_EQ(r.out, waitLine(home()) + "-> " + home() + "/proj/src\n");
  EXPECT_EQ(wentTo(), home() + "/proj/src");
}

// Jobs of one run work on the file the scans of that run wrote: a relative scan's file, or the
// fallback in a temporary directory.
TEST_F(Scan, ASearchAfterAScanReadsTheFileJustWritten) {
  mkdirs({"proj/src/lib", "elsewhere/lib", "tmp"});
  writeFile(home() + "/treedata.kel", at("elsewhere/lib") + "\n");
  // Its lines are relative, so the match is entered from the scanned directory.
  Result r = kel({"+S", at("proj"), "lib"}, "", at("proj"));
  EXPECT_EQ(readFile(at("proj/rtdata.kel")), "\nsrc\nsrc/lib\n");
  EXPECT_EQ(r.out, waitLine(at("proj")) + "-> src/lib\n");
  EXPECT_EQ(wentTo(), at("proj/src/lib"));

  writeFile(at("blocked"), "");
  r = kel({"-S", "proj", "lib"}, "", "", {{"KELHOME", at("blocked")}, {"TMP", at("tmp")}});
  EXPECT_EQ(r.out, waitLine("proj") + "-> " + at("proj/src/lib") + "\n");
  EXPECT_EQ(wentTo(), at("proj/src/lib"));
}

TEST_F(Scan, Exclusions) {
  std::string upper = at("t/d");
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  writeFile(at("excluded"), at("t/a") + "\r\n\n*/.git\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> gone;  // directories left out, with all below them
  };
  const Case cases[] = {
      {{"-x", at("t/a"), "-S", "t"}, {"t/a"}},
      {{"-x", "*/.git", "-x", upper + "/", "-S", "t"}, {"t/.git", "t/d"}},
      {{"-xf", at("excluded"), "-S", "t"}, {"t/a", "t/.git"}},
      {{"-x", at("t/a*"), "-S", "t"}, {"t/a", "t/ab", "t/a*b"}},
      // An exclusion acts on the scans after it only.
      {{"-S", "t", "-x", at("t/a")}, {}},
      // A start directory that is excluded, or lies below an exclusion, writes nothing.
      {{"-x", at("t"), "-S", "t"}, {"t"}},
      {{"-x", at("t"), "-S", "t/a"}, {"t"}},
  };
  for (const auto& c : cases) {
    kel(c.args);
    std::vector<std::string> expected;
    for (const auto& k : kept_) {
      bool gone = false;
      for (const auto& g : c.gone) gone = gone || k == g || k.rfind(g + "/", 0) == 0;
      if (!gone) expected.push_back(k);
    }
    EXPECT_EQ(sorted(linesOf(tree())), full(expected)) << c.args[1];
  }
}

TEST_F(Scan, StartThatCannotBeOpened) {
  writeFile(at("plain"), "");
  for (const char* start : {"missing", "plain"}) {
    Result r = kel({"-S", start});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Kel: error: cannot open directory " + std::string(start) + "\n");
    EXPECT_EQ(tree(), "old\n");
  }
}

TEST_F(Scan, FallbackToATemporaryDirectory) {
  mkdirs({"small/x", "tmp1", "tmp2"});
  const std::string small = at("small") + "\n" + at("small/x") + "\n";
  // A home that is a file: nothing can be written there.
  writeFile(at("blocked"), "");
  const std::string tree1 = at("tmp1") + "/treedata.kel";
  writeFile(tree1, "old\n");
  std::map<std::string, std::optional<std::string>> env = {
      {"KELHOME", at("blocked")}, {"TEMP", at("nowhere")}, {"TMP", at("tmp1")},
      {"TMPDIR", at("tmp2")}};
  // The first variable whose directory takes the file wins, and the fallback always replaces.
  Result r = kel({"-A", "small"}, "", "", env);
  EXPECT_EQ(r.out, waitLine("small"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(tree1), small);
  EXPECT_FALSE(exists(at("tmp2/treedata.kel")));

  // The rest of the run uses the fallback file: a new directory is recorded there, and the main
  // file counts as present, so it is not built again.
  fs::remove(tree1);
  r = kel({"-S", "small", "-m", "small/new"}, "", "", env);
  EXPECT_EQ(r.out, waitLine("small") + "Kel: " + at("small/new") + " added to file " + tree1 +
                       "\n");
  EXPECT_EQ(readFile(tree1), small + at("small/new") + "\n");

  // Nowhere to write: the two messages, nothing written.
  r = kel({"-S", "small"}, "", "", {{"KELHOME", at("blocked")}, {"TMP", at("nowhere")}});
  EXPECT_EQ(r.out, waitLine("small"));
  // The main file is still missing at the end of the run, and the home to build it from is no
  // directory.
  EXPECT_EQ(r.err,
            "Kel: error opening treefile for write.\n"
            "Kel: Set TEMP environment variable if this is a read-only disk.\n"
            "Kel: error: cannot open directory " +
                at("blocked") + "\n");
}

// Runs kel in `cwd` with standard error on a terminal; returns standard output and what the
// terminal received.
std::pair<std::string, std::string> runOnTerminal(const std::vector<std::string>& args,
                                                  const std::string& cwd,
                                                  const std::string& home) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
  int out[2];
  if (::pipe(out) != 0) return {};
  std::string bin = std::getenv("KEL_BIN") ? std::getenv("KEL_BIN") : "kel";
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(slave, 2);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    std::vector<std::string> strings = {bin};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::string kelhome = "KELHOME=" + home;
    char* envp[] = {kelhome.data(), nullptr};
    ::execve(bin.c_str(), argv.data(), envp);
    ::_exit(127);
  }
  ::close(slave);
  ::close(out[1]);
  std::string stdoutText, terminal;
  pollfd fds[] = {{out[0], POLLIN, 0}, {master, POLLIN, 0}};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, 30000) <= 0) break;
    for (auto& p : fds) {
      if (p.fd < 0 || p.revents == 0) continue;
      char buf[4096];
      ssize_t n = ::read(p.fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(p.fd);
        p.fd = -1;
      } else {
        (p.fd == out[0] ? stdoutText : terminal).append(buf, static_cast<size_t>(n));
      }
    }
  }
  ::waitpid(pid, nullptr, 0);
  return {stdoutText, terminal};
}

TEST_F(Scan, LiveCountOnATerminalIsErasedAtTheEnd) {
  auto [out, terminal] = runOnTerminal({"-S", "t"}, root(), home());
  EXPECT_EQ(out, waitLine("t"));
  EXPECT_EQ(terminal, "\rKel: directories scanned: 1\r\033[K");
  EXPECT_EQ(sorted(linesOf(tree())), full(kept_));
}

}  // namespace
}  // namespace kel::e2e
