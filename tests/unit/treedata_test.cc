// Searching tree-data files: the patterns made from a typed name, bans, repeats, relative files,
// "-q", the line rule, and agreement with a plain line-by-line reading on awkward files.
#include "match/treedata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/linereader.h"
#include "core/platform.h"
#include "match/wildcard.h"
#include "test_util.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

nameset listOf(const Paths& items) {
  nameset set;
  for (const auto& p : items) addToNamesetArray(p, &set);
  return set;
}

struct Flags {
  bool ignoreCase = true;
  bool relative = false;
  bool quiet = true;
  bool wildOnly = false;
};

// What one or more searches left behind, with everything they printed.
struct Found {
  nameset perfect;
  nameset wild;
  std::string out;
  std::string err;
};

class TreeData : public TempDir {
 protected:
  // Searches `file` for `name` into `found`, adding to what earlier searches left there.
  static void search(Found& found, const std::string& name, const std::string& file,
                     const Flags& flags = {}, const nameset& bans = {}) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    scanTreeFile(name, file, flags.ignoreCase, &found.perfect, &found.wild, &bans, flags.relative,
                 flags.quiet, flags.wildOnly);
    found.out += ::testing::internal::GetCapturedStdout();
    found.err += ::testing::internal::GetCapturedStderr();
  }
};

// The fixture: each line serves one or more of the cases below. c:/src/foobar comes first, so it
// is a wild match of foo before the first perfect match closes the wild list.
const char kFixture[] =
    "c:/src/foobar\n"
    "c:/src/foo\n"
    "c:/foo/bar\n"
    "c:/x/src/foo\n"
    "c:/x/mysrc/foo\n"
    "c:/x/srcs/foo\n"
    "d:/src/foo\n"
    "c:/src/fob\n"
    "C:/SRC/FOO\n"
    "c:/src/foo\n"
    "\n"
    "c:/tmp/foo\n"
    "c:/tmp/sub/foo\n"
    "c:/tmpx/foo\n"
    "c:/a/backup/foo\n";

struct SearchCase {
  const char* name;
  bool ignoreCase;
  bool wildOnly;
  Paths bans;
  Paths perfect;
  Paths wild;
};

TEST_F(TreeData, SearchCases) {
  const std::string file = write("treedata.kel", kFixture);
  const Paths allFoo = {"c:/src/foo",     "c:/x/src/foo", "c:/x/mysrc/foo",
                        "c:/x/srcs/foo",  "d:/src/foo",   "c:/tmp/foo",
                        "c:/tmp/sub/foo", "c:/tmpx/foo",  "c:/a/backup/foo"};
  const SearchCase cases[] = {
      {"foo", true, false, {}, allFoo, {"c:/src/foobar"}},
      {"bar", true, false, {}, {"c:/foo/bar"}, {}},
      // The whole typed text must occur in the path; a leading "/" anchors it at a component.
      {"src/foo",
       true,
       false,
       {},
       {"c:/src/foo", "c:/x/src/foo", "c:/x/mysrc/foo", "d:/src/foo"},
       {"c:/src/foobar"}},
      {"/src/foo",
       true,
       false,
       {},
       {"c:/src/foo", "c:/x/src/foo", "d:/src/foo"},
       {"c:/src/foobar"}},
      // A typed drive anchors the path at that drive.
      {"c:/src/foo",
       true,
       false,
       {},
       {"c:/src/foo", "c:/x/src/foo", "c:/x/mysrc/foo"},
       {"c:/src/foobar"}},
      {"c:foo", true, false, {}, {}, {}},
      // Wildcards, or -w, give wild matches only; a pattern must fit the end of the path.
      {"fo*",
       true,
       false,
       {},
       {},
       {"c:/src/foobar", "c:/src/foo", "c:/x/src/foo", "c:/x/mysrc/foo", "c:/x/srcs/foo",
        "d:/src/foo", "c:/src/fob", "c:/tmp/foo", "c:/tmp/sub/foo", "c:/tmpx/foo",
        "c:/a/backup/foo"}},
      {"src/fo?",
       true,
       false,
       {},
       {},
       {"c:/src/foo", "c:/x/src/foo", "c:/x/mysrc/foo", "d:/src/foo", "c:/src/fob"}},
      {"foo",
       true,
       true,
       {},
       {},
       {"c:/src/foobar", "c:/src/foo", "c:/x/src/foo", "c:/x/mysrc/foo", "c:/x/srcs/foo",
        "d:/src/foo", "c:/tmp/foo", "c:/tmp/sub/foo", "c:/tmpx/foo", "c:/a/backup/foo"}},
      // Letter case: folded by default; with +i only exact case matches, and the repeat that
      // differs in case is no longer a repeat.
      {"FOO", true, false, {}, allFoo, {"c:/src/foobar"}},
      {"FOO", false, false, {}, {"C:/SRC/FOO"}, {}},
      {"foo", false, false, {}, allFoo, {"c:/src/foobar"}},
      // Bans cover a directory and everything below it, always with letters folded.
      {"foo",
       true,
       false,
       {"c:/tmp"},
       {"c:/src/foo", "c:/x/src/foo", "c:/x/mysrc/foo", "c:/x/srcs/foo", "d:/src/foo",
        "c:/tmpx/foo", "c:/a/backup/foo"},
       {"c:/src/foobar"}},
      {"foo",
       false,
       false,
       {"c:/TMP"},
       {"c:/src/foo", "c:/x/src/foo", "c:/x/mysrc/foo", "c:/x/srcs/foo", "d:/src/foo",
        "c:/tmpx/foo", "c:/a/backup/foo"},
       {"c:/src/foobar"}},
      {"foo",
       true,
       false,
       {"*/backup", "*/src"},
       {"c:/x/mysrc/foo", "c:/x/srcs/foo", "c:/tmp/foo", "c:/tmp/sub/foo", "c:/tmpx/foo"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("name ") + c.name + (c.ignoreCase ? "" : " +i") +
                 (c.wildOnly ? " -w" : ""));
    Found found;
    const nameset bans = listOf(c.bans);
    Flags flags;
    flags.ignoreCase = c.ignoreCase;
    flags.wildOnly = c.wildOnly;
    search(found, c.name, file, flags, bans);
    EXPECT_EQ(pathsOf(found.perfect), c.perfect);
    EXPECT_EQ(pathsOf(found.wild), c.wild);
    EXPECT_EQ(found.out, "");
    EXPECT_EQ(found.err, "");
  }
}

TEST_F(TreeData, LaterFilesAddOnlyNewPathsAndNoWildOnesOnceAPerfectOneIsFound) {
  const std::string first = write("first.kel", "/a/foobar\n/b/foo\n");
  const std::string second = write("second.kel", "/B/FOO\n/c/fooc\n/d/foo\n");
  Found found;
  search(found, "foo", first);
  search(found, "foo", second);
  EXPECT_EQ(pathsOf(found.perfect), (Paths{"/b/foo", "/d/foo"}));
  EXPECT_EQ(pathsOf(found.wild), (Paths{"/a/foobar"}));

  // A wild match collected before the first perfect one, in the same file, stays.
  Found wildFirst;
  search(wildFirst, "foo", second, Flags{.ignoreCase = false});
  EXPECT_EQ(pathsOf(wildFirst.perfect), (Paths{"/d/foo"}));
  EXPECT_EQ(pathsOf(wildFirst.wild), (Paths{"/c/fooc"}));
}

TEST_F(TreeData, RelativeFileLinesCarryTheFilesDirectory) {
  const std::string file = write("rtdata.kel", "\nsrc/lib\nlib\nsrc\n");
  Found found;
  search(found, "lib", file, Flags{.relative = true});
  EXPECT_EQ(pathsOf(found.perfect), (Paths{dir_ + "/src/lib", dir_ + "/lib"}));
  // The match is made on the line as stored: the directory's own name plays no part.
  Found byDir;
  search(byDir, fs::path(dir_).filename().string(), file, Flags{.relative = true});
  EXPECT_EQ(pathsOf(byDir.perfect), Paths{});
  EXPECT_EQ(pathsOf(byDir.wild), Paths{});
}

TEST_F(TreeData, RelativeFileWithoutDirectoryGivesPathsRelativeToHere) {
  const std::string file = write("rtdata.kel", "\nsrc/lib\n");
  const auto here = fs::current_path();
  fs::current_path(dir_);
  Found found;
  search(found, "lib", "rtdata.kel", Flags{.relative = true});
  fs::current_path(here);
  EXPECT_EQ(pathsOf(found.perfect), (Paths{"src/lib"}));
}

TEST_F(TreeData, QuietOffPrintsEveryMatchAsFoundBannedAndRepeatedOnesToo) {
  const std::string file = write("t.kel", "/a/foobar\n/tmp/foo\n/b/foo\n/B/Foo\n/c/foox\n");
  Found found;
  search(found, "foo", file, Flags{.quiet = false}, listOf({"/tmp"}));
  EXPECT_EQ(found.out, "/a/foobar\n/tmp/foo\n/b/foo\n/B/Foo\n");
  EXPECT_EQ(pathsOf(found.perfect), (Paths{"/b/foo"}));
}

TEST_F(TreeData, CarriageReturnsAreDroppedWherever) {
  const std::string file = write("t.kel", "/a/fo\ro\r\n\r/b\r/foo\r\r\n/c/foo\r");
  Found found;
  search(found, "foo", file);
  EXPECT_EQ(pathsOf(found.perfect), (Paths{"/a/foo", "/b/foo", "/c/foo"}));
}

TEST_F(TreeData, OverlongLinesAreCutIntoLinesOf1023) {
  const std::string message = "Kel: error: line too long ( > 1023). Fix: increase DD_MAXDIR.\n";
  // 1020 + 3 characters end the first piece; "foo" is read as a line of its own.
  const std::string cut = std::string(1020, 'a') + "/x/foo\n";
  // Exactly 1023 characters: the message, then the line feed ends an empty line.
  const std::string exact = "/" + std::string(1018, 'b') + "/foo\n";
  // CRs do not count towards the length.
  const std::string withCrs = "/" + std::string(1017, 'c') + "/foo" + std::string(40, '\r') + "\n";
  const std::string file = write("t.kel", cut + exact + withCrs + "/d/foo");
  Found found;
  search(found, "foo", file);
  EXPECT_EQ(found.err, message + message);
  EXPECT_EQ(pathsOf(found.perfect),
            (Paths{"foo", exact.substr(0, 1023), withCrs.substr(0, 1022), "/d/foo"}));
}

TEST_F(TreeData, FileThatCannotBeOpened) {
  Found found;
  search(found, "foo", dir_ + "/missing.kel");
  search(found, "foo", dir_);
  EXPECT_EQ(found.err, "Kel: error opening treedata-file " + dir_ +
                           "/missing.kel\nKel: error opening treedata-file " + dir_ + "\n");
  EXPECT_TRUE(isEmptyNamesetArray(&found.perfect));
}

TEST_F(TreeData, ManyMatchesKeepFirstOccurrences) {
  std::string content;
  for (int i = 0; i < 3000; ++i) content += "/d" + std::to_string(i % 1000) + "/S\n";
  for (int i = 0; i < 1000; ++i) content += "/D" + std::to_string(i) + "/s\n";
  const std::string file = write("t.kel", content);
  Found found;
  search(found, "s", file);
  ASSERT_EQ(found.perfect.size, 1000);
  EXPECT_EQ(*found.perfect.array[999], "/d999/S");
}

// The search as a plain loop over readLine, one line at a time: the behaviour that the block
// reader must reproduce exactly.
void lineByLineSearch(const std::string& name, const std::string& fileName, bool ignoreCase,
                      nameset* perfectList, nameset* wildList, const nameset* banList,
                      bool relative, bool quiet, bool wildOnly) {
  auto file = sys().openRead(fileName);
  ASSERT_TRUE(file);
  const auto slash = name.rfind('/');
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string lastWild = last;
  std::string full = name.size() > 1 && wildMatch(name.c_str(), "[a-z]:*", true)
                         ? name.substr(0, 2) + "*" + (name.size() > 3 ? name.substr(3) : "")
                         : "*" + name;
  bool perfect = false;
  if (!hasWildcard(last.c_str())) {
    lastWild += '*';
    full += '*';
    perfect = !wildOnly;
  }
  const std::string prefix = fileName.substr(0, fileName.rfind('/') + 1);
  LineReader in(std::move(file));
  std::string line;
  while (!in.eof()) {
    readLine(line, DD_MAXDIR, in);
    std::string p = line.c_str();
    const auto cut = p.rfind('/');
    const std::string c = cut == std::string::npos ? p : p.substr(cut + 1);
    nameset* target = nullptr;
    if (perfect && wildMatch(c.c_str(), last.c_str(), ignoreCase) &&
        wildMatch(p.c_str(), full.c_str(), ignoreCase))
      target = perfectList;
    else if (wildMatch(c.c_str(), lastWild.c_str(), ignoreCase) &&
             wildMatch(p.c_str(), full.c_str(), ignoreCase) && perfectList->size == 0)
      target = wildList;
    if (target == nullptr) continue;
    if (relative) p = prefix + p;
    if (!quiet) std::printf("%s\n", p.c_str());
    if (matchPathList(p, banList) >= 0 || inNameset(p, target)) continue;
    addToNamesetArray(p, target);
  }
}

// Files of a few megabytes, so lines straddle the reader's blocks, with CRs and NUL bytes
// anywhere, lines around the 1023 limit and one line longer than a block. With `rare` they keep
// to a third of the file, so that most blocks hold plain lines only.
std::string awkwardFile(uint32_t seed, bool rare = false) {
  std::mt19937 rng(seed);
  auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const char* const parts[] = {"foo", "Foo", "FOO", "foobar", "fo",  "src",   "x",
                               "bar", "fob", "tmp", "a b",    "Ünï", "f[o]o", "f*"};
  std::string out;
  bool giantDone = false;
  while (out.size() < (2u << 20)) {
    std::string line;
    if (pick(4) == 0) line = "c:";
    size_t depth = 1 + pick(6);
    for (size_t i = 0; i < depth; ++i) {
      line += '/';
      line += parts[pick(std::size(parts))];
    }
    // Odds, one in so many lines: a long line of each kind, a CR, a NUL byte, a CR LF ending.
    // Rare ones appear only in every third stretch of a quarter megabyte, as often as elsewhere.
    const bool plain = rare && (out.size() >> 18) % 3 != 1;
    const size_t longOdds = plain ? 1u << 30 : 200;
    const size_t crOdds = plain ? 1u << 30 : 20;
    const size_t nulOdds = plain ? 1u << 30 : 300;
    const size_t crLfOdds = plain ? 1u << 30 : 10;
    const size_t kind = pick(longOdds);
    if (kind == 0) line = std::string(1018 + pick(8), 'q') + line;
    if (kind == 1) line += std::string(2000 + pick(3000), 'z') + "/foo";
    if (!giantDone && out.size() > (1u << 19)) {
      line = std::string(700000, 'y') + "/foo";
      giantDone = true;
    }
    if (pick(crOdds) == 0) line.insert(pick(line.size() + 1), 1, '\r');
    if (pick(nulOdds) == 0) line.insert(pick(line.size() + 1), 1, '\0');
    out += line;
    out += pick(crLfOdds) == 0 ? "\r\n" : "\n";
  }
  return out;
}

TEST_F(TreeData, BlockReaderAgreesWithLineByLineReading) {
  struct Run {
    const char* name;
    Flags flags;
    Paths bans;
  };
  const Run runs[] = {
      {"foo", {}, {}},
      {"foo", {.ignoreCase = false}, {}},
      {"FOO", {.ignoreCase = false, .quiet = false}, {}},
      {"fo", {.quiet = false}, {"*/tmp"}},
      {"src/foo", {.wildOnly = true}, {}},
      {"/x/fo", {}, {}},
      {"c:/foo", {}, {}},
      {"f*", {.quiet = false}, {}},
      {"[fb]o?", {.relative = true}, {}},
      {"f\\[o]o", {}, {}},
      {"Ünï", {.ignoreCase = false}, {}},
      {"a b", {}, {}},
  };
  for (uint32_t seed : {1u, 2u, 3u}) {
    const std::string file = write("awkward.kel", awkwardFile(seed, seed == 3));
    for (const auto& run : runs) {
      SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + ", name " + run.name);
      const nameset bans = listOf(run.bans);
      Found fast;
      search(fast, run.name, file, run.flags, bans);
      Found plain;
      ::testing::internal::CaptureStdout();
      ::testing::internal::CaptureStderr();
      lineByLineSearch(run.name, file, run.flags.ignoreCase, &plain.perfect, &plain.wild, &bans,
                       run.flags.relative, run.flags.quiet, run.flags.wildOnly);
      plain.out = ::testing::internal::GetCapturedStdout();
      plain.err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(pathsOf(fast.perfect), pathsOf(plain.perfect));
      EXPECT_EQ(pathsOf(fast.wild), pathsOf(plain.wild));
      EXPECT_EQ(fast.out, plain.out);
      EXPECT_EQ(fast.err, plain.err);
      EXPECT_FALSE(fast.err.empty());
    }
  }
}

// A reader given a key may leave out lines without it, but hands over every line that holds
// it, in order, as the plain reader reads them: on files of mostly plain blocks with a few
// awkward lines, for keys of one or more bytes, letters folded or not, anywhere or at the start
// of a component.
TEST_F(TreeData, KeyedReaderHandsOverEveryLineHoldingTheKey) {
  auto linesOf = [](const std::string& file, const LineKey& key) {
    std::vector<std::string> lines;
    auto in = sys().openRead(file);
    EXPECT_TRUE(in);
    ::testing::internal::CaptureStderr();
    forEachLine(
        *in, [&lines](const char* line, size_t n) { lines.emplace_back(line, n); }, key);
    ::testing::internal::GetCapturedStderr();
    return lines;
  };
  auto holds = [](const std::string& line, const LineKey& key) {
    auto fold = [&key](std::string s) {
      if (key.fold)
        for (char& c : s) c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
      return s;
    };
    const std::string text = fold(key.text);
    const std::string folded = fold(line);
    for (size_t at = folded.find(text); !text.empty() && at != std::string::npos;
         at = folded.find(text, at + 1))
      if (!key.componentStart || at == 0 || folded[at - 1] == '/') return true;
    return false;
  };
  const LineKey keys[] = {
      {"foo", true},      {"foo", false},        {"FOO", false},      {"f", true},
      {"o/f", true},      {"bar/fob", true},     {"ünï", true},       {"fo]o", false},
      {"\rfoo", true},    {"", false},           {"foo", true, true}, {"Oo", true, true},
      {"x", false, true}, {"bar/f", true, true}, {"fo", false, true}, {"c:", false, true}};
  for (uint32_t seed : {4u, 5u}) {
    const std::string file = write("keyed.kel", awkwardFile(seed, true));
    const auto all = linesOf(file, {});
    for (const auto& key : keys) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", key " + key.text +
                   (key.fold ? " folded" : "") + (key.componentStart ? " at a component" : ""));
      const auto some = linesOf(file, key);
      // What was handed over is a part of the lines, in their order.
      auto at = all.begin();
      for (const auto& line : some) {
        at = std::find(at, all.end(), line);
        ASSERT_NE(at, all.end()) << line;
        ++at;
      }
      std::vector<std::string> wanted;
      std::vector<std::string> got;
      for (const auto& line : all)
        if (holds(line, key)) wanted.push_back(line);
      for (const auto& line : some)
        if (holds(line, key)) got.push_back(line);
      EXPECT_EQ(got, wanted);
      // The plain blocks are searched: a rare key leaves out their lines.
      if (key.text == "bar/fob") {
        EXPECT_LT(some.size(), all.size() * 3 / 4);
      }
    }
  }
}

// The lines of a path file as the tree reads them: empty ones left out, each cleaned and cut at
// a NUL byte, a line past the limit split with a message.
TEST_F(TreeData, PathLinesAreTheCleanedNonEmptyLines) {
  const std::string file = write("paths.kel", std::string("C:/x\n\n/a//b/\r\n./c\n/n\0ul\n", 24) +
                                                  "/" + std::string(1030, 'l'));
  std::vector<std::string> lines;
  ::testing::internal::CaptureStderr();
  forEachPathLine(file, [&lines](std::string& line) { lines.push_back(line); });
  forEachPathLine(dir_ + "/missing", [&lines](std::string& line) { lines.push_back(line); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Kel: error: line too long ( > 1023). Fix: increase DD_MAXDIR.\n");
  EXPECT_EQ(lines, (Paths{"c:/x", "/a/b", "./c", "/n", "/" + std::string(1022, 'l'), "llllllll"}));
}

TEST(PathLists, BansCoverADirectoryAndEverythingBelowIt) {
  const nameset bans = listOf({"c:/tmp", "*/backup", "d:/x[0-9]"});
  EXPECT_EQ(matchPathList("c:/tmp", &bans), 0);
  EXPECT_EQ(matchPathList("C:/TMP/sub", &bans), 0);
  EXPECT_EQ(matchPathList("c:/tmpx", &bans), -1);
  EXPECT_EQ(matchPathList("e:/a/backup/deep", &bans), 1);
  EXPECT_EQ(matchPathList("d:/x7/y", &bans), 2);
  EXPECT_EQ(matchPathList("d:/xy", &bans), -1);
  EXPECT_EQ(matchPathList("c:/tmp", nullptr), -1);
  const nameset list = listOf({"c:/Src"});
  EXPECT_TRUE(inNameset("C:/sRC", &list));
  EXPECT_FALSE(inNameset("c:/src2", &list));
  EXPECT_FALSE(inNameset("c:/src", nullptr));
}

TEST_F(TreeData, ReadPathFileKeepsNonEmptyLinesCleaned) {
  const std::string file = write("ban.kel", "C:/x\n\n/a//b/\r\n./c\n");
  nameset set;
  readPathFile(file, &set);
  readPathFile(dir_ + "/missing", &set);
  EXPECT_EQ(pathsOf(set), (Paths{"c:/x", "/a/b", "./c"}));
}

}  // namespace
}  // namespace kel
