#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "choose/console.h"
#include "core/platform.h"
#include "driver/driver.h"
#include "stack/kelstack.h"
#include "stack/stackfile.h"
#include "test_platform.h"
#include "test_util.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

// A stack holding `entries` in slots 0, 1, ...
std::unique_ptr<KelStack> makeStack(int maxsize, const std::vector<std::string>& entries,
                                    int lastadded, int current) {
  auto stack = KelStackNew(maxsize);
  for (const auto& e : entries) addToKelStackDir(e, stack.get());
  stack->lastadded = lastadded;
  stack->current = current;
  return stack;
}

std::vector<std::string> slotsOf(const KelStack& stack) {
  std::vector<std::string> out;
  for (const auto& slot : stack.dir) out.push_back(slot ? *slot : "<empty>");
  return out;
}

std::vector<std::string> numbered(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("/d" + std::to_string(i));
  return out;
}

struct StepCase {
  int maxsize, size, current;
  bool back;
  int n;
  int expected;  // the new current slot, or -1 for no step (current unchanged)
};

TEST(StackSteps, Table) {
  const StepCase cases[] = {
      {10, 3, 2, true, 1, 1},
      {10, 3, 2, true, 2, 0},
      {10, 3, 2, true, 3, 2},   // a whole turn stays put
      {10, 3, 2, true, 7, 1},   // counts go round modulo the slots
      {10, 3, 0, true, 1, 2},   // back from the oldest reaches the newest
      {10, 3, 2, false, 1, 0},  // forward from the newest reaches the oldest
      {10, 3, 1, false, 2, 0},
      {10, 3, 1, false, 0, 1},
      {10, 10, 3, true, 4, 9},
      {10, 10, 9, false, 1, 0},
      {10, 1, 0, true, 5, 0},
      {10, 0, -1, true, 1, -1},  // empty
      {3, 4, 1, true, 1, -1},    // more slots than the capacity
      {0, 1, 0, false, 1, -1},   // stack turned off
      {-2, 1, 0, false, 1, -1},
      // Counts that no option yields, and a current slot no reader leaves: still a real slot.
      {10, 3, -7, true, 1, 1},
      {10, 3, 12, false, 1, 1},
      {10, 3, 0, true, -1, 1},
      {10, 3, 0, false, INT_MAX, 1},
      {10, 3, 0, true, INT_MIN, 2},
  };
  for (const auto& c : cases) {
    auto stack = makeStack(c.maxsize, numbered(c.size), c.size - 1, c.current);
    const text* got = c.back ? stackBack(stack.get(), c.n) : stackForward(stack.get(), c.n);
    std::string where = "maxsize " + std::to_string(c.maxsize) + " size " + std::to_string(c.size) +
                        " current " + std::to_string(c.current) +
                        (c.back ? " back " : " forward ") + std::to_string(c.n);
    if (c.expected < 0) {
      EXPECT_EQ(got, nullptr) << where;
      EXPECT_EQ(stack->current, c.current) << where;
    } else {
      EXPECT_EQ(stack->current, c.expected) << where;
      ASSERT_NE(got, nullptr) << where;
      EXPECT_EQ(*got, "/d" + std::to_string(c.expected)) << where;
    }
  }
  EXPECT_EQ(stackBack(nullptr, 1), nullptr);
  EXPECT_EQ(stackForward(nullptr, 1), nullptr);
}

struct RememberCase {
  int maxsize;
  std::vector<std::string> entries;
  int lastadded;
  std::string dir;
  std::vector<std::string> expected;
  int expectedLast;  // also the expected current slot
};

TEST(StackRemember, Table) {
  const std::string longest(DD_MAXDIR - 1, 'x');
  const RememberCase cases[] = {
      {10, {}, -1, "/a", {"/a"}, 0},
      {10, {"/a", "/b"}, 1, "/c", {"/a", "/b", "/c"}, 2},
      // A full ring overwrites its oldest entry.
      {3, {"/a", "/b", "/c"}, 2, "/d", {"/d", "/b", "/c"}, 0},
      {3, {"/d", "/b", "/c"}, 0, "/e", {"/d", "/e", "/c"}, 1},
      {1, {"/a"}, 0, "/b", {"/b"}, 0},
      // A fresh record (lastadded 0, no slots) fills slot 0, leaving no gap.
      {10, {}, 0, "/a", {"/a"}, 0},
      // A newest slot that names no entry is taken to be the last one: nothing is overwritten.
      {10, {"/a", "/b"}, -5, "/c", {"/a", "/b", "/c"}, 2},
      {10, {"/a", "/b"}, 7, "/c", {"/a", "/b", "/c"}, 2},
      {2, {"/a", "/b"}, -5, "/c", {"/c", "/b"}, 0},
      // Paths that cannot be one line of the stack file are not recorded.
      {10, {"/a"}, 0, "/x\ny", {"/a"}, 0},
      {10, {"/a"}, 0, "/x\ry", {"/a"}, 0},
      {10, {"/a"}, 0, longest + "y", {"/a"}, 0},
      {10, {"/a"}, 0, longest, {"/a", longest}, 1},
      // A stack turned off keeps nothing.
      {0, {}, -1, "/a", {}, -1},
  };
  for (const auto& c : cases) {
    auto stack = makeStack(c.maxsize, c.entries, c.lastadded, c.lastadded);
    EXPECT_EQ(stackRemember(stack.get(), c.dir), 0);
    std::string where = "maxsize " + std::to_string(c.maxsize) + " lastadded " +
                        std::to_string(c.lastadded) + " dir " + c.dir.substr(0, 10);
    EXPECT_EQ(slotsOf(*stack), c.expected) << where;
    EXPECT_EQ(stack->size, static_cast<int>(c.expected.size())) << where;
    EXPECT_EQ(stack->lastadded, c.expectedLast) << where;
    EXPECT_EQ(stack->current, c.expectedLast) << where;
  }
  EXPECT_EQ(stackRemember(nullptr, "/a"), 0);
}

TEST(StackRemember, ElevenIntoTenOverwritesTheOldest) {
  auto stack = makeStack(10, {}, -1, -1);
  for (int i = 0; i < 11; ++i) stackRemember(stack.get(), "/d" + std::to_string(i));
  EXPECT_EQ(stack->size, 10);
  EXPECT_EQ(stack->lastadded, 0);
  EXPECT_EQ(*getElementAtKelStackDir(0, stack.get()), "/d10");
  EXPECT_EQ(*getElementAtKelStackDir(1, stack.get()), "/d1");
  // Oldest first: /d1 .. /d10.
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(*getElementAtKelStackDir(stackDisplaySlot(stack.get(), k), stack.get()),
              "/d" + std::to_string(k + 1));
}

TEST(StackDisplay, OrderStaysWithinTheSlots) {
  struct Case {
    int maxsize, size, lastadded;
    std::vector<int> slots;
  };
  const Case cases[] = {
      {10, 4, 3, {0, 1, 2, 3}}, {4, 4, 1, {2, 3, 0, 1}},  {4, 4, 3, {0, 1, 2, 3}},
      {4, 4, -1, {0, 1, 2, 3}}, {4, 4, -7, {2, 3, 0, 1}}, {4, 4, 9, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    auto stack = makeStack(c.maxsize, numbered(c.size), c.lastadded, 0);
    std::vector<int> got;
    for (int k = 0; k < c.size; ++k) got.push_back(stackDisplaySlot(stack.get(), k));
    EXPECT_EQ(got, c.slots) << "maxsize " << c.maxsize << " lastadded " << c.lastadded;
  }
  EXPECT_EQ(stackDisplaySlot(nullptr, 0), -1);
  EXPECT_EQ(stackDisplaySlot(makeStack(10, {}, -1, -1).get(), 0), -1);
}

// A temporary directory for stack files.
class StackFile : public TempDir {
 protected:
  std::string path() const { return dir_ + "/stack.kel"; }
  void write(const std::string& content) const { writeWholeFile(path(), content); }
  std::string read() const { return readWholeFile(path()); }
  // Reads the file into a stack of `maxsize`; returns what went to standard error.
  std::string load(KelStack& stack) const {
    ::testing::internal::CaptureStderr();
    readStackFile(&stack, path());
    return ::testing::internal::GetCapturedStderr();
  }
};

struct ReadCase {
  const char* name;
  std::string content;  // "<none>": no file
  int maxsize;
  std::vector<std::string> entries;
  int lastadded, current;
  std::string err;
};

TEST_F(StackFile, ReadTable) {
  const std::string parse = "Kel: Error parsing stack\n";
  const std::string tooLong = "Kel: error: line too long ( > 1023). Fix: increase DD_MAXDIR.\n";
  const std::string longLine(1500, 'a');
  std::string tenPaths = "9 9\n";
  for (int i = 0; i < 10; ++i) tenPaths += "/d" + std::to_string(i) + "\n";
  const ReadCase cases[] = {
      {"missing", "<none>", 10, {}, -1, -1, ""},
      {"empty file", "", 10, {}, -1, -1, parse},
      {"header only", "2 1\n", 10, {}, -1, -1, ""},
      {"plain", "1 0\n/a\n/b\n", 10, {"/a", "/b"}, 1, 0, ""},
      {"blank lines, no final line feed", "1 0\n\n/a\n\n/b", 10, {"/a", "/b"}, 1, 0, ""},
      {"carriage returns", "1 0\r\n/a\r\n/b\r\n", 10, {"/a", "/b"}, 1, 0, ""},
      {"numbers across lines", "\n 1\n\t0\n/a\n/b\n", 10, {"/a", "/b"}, 1, 0, ""},
      {"rest of header line", "1 0 /x\n/a\n", 10, {" /x", "/a"}, 1, 0, ""},
      {"slots past the end", "5 7\n/a\n/b\n", 10, {"/a", "/b"}, 0, 0, ""},
      {"negative slots", "-5 -7\n/a\n/b\n", 10, {"/a", "/b"}, 0, 0, ""},
      {"huge numbers", "99999999999999999999 -99999999999999999999\n/a\n", 10, {"/a"}, 0, 0, ""},
      {"more lines than slots", tenPaths, 3, {"/d0", "/d1", "/d2"}, 0, 0, ""},
      {"stack turned off", tenPaths, 0, {}, -1, -1, ""},
      {"overlong line",
       "0 0\n" + longLine + "\n/b\n",
       10,
       {std::string(1023, 'a'), std::string(477, 'a'), "/b"},
       0,
       0,
       tooLong},
      // A header that cannot be parsed is reported and dropped; the paths below it are kept.
      // A first line that is a path is no header: the file has none, and every line is kept.
      {"no header", "/a\n/b\n", 10, {"/a", "/b"}, 1, 1, parse},
      {"no header, drive paths", "c:/a\nc:/b\n", 10, {"c:/a", "c:/b"}, 1, 1, parse},
      {"garbled header", "x y\n/a\n/b\n", 10, {"/a", "/b"}, 1, 1, parse},
      {"one number", "3\n/a\n/b\n", 10, {"/a", "/b"}, 1, 1, parse},
      {"number and word", "5 x\n/a\n", 10, {"/a"}, 0, 0, parse},
      {"sign without digits", "- 1\n/a\n", 10, {"/a"}, 0, 0, parse},
      {"overlong garbled header", longLine + "\n/a\n", 10, {"/a"}, 0, 0, parse + tooLong},
  };
  for (const auto& c : cases) {
    if (c.content == "<none>")
      fs::remove(path());
    else
      write(c.content);
    auto stack = KelStackNew(c.maxsize);
    std::string err = load(*stack);
    EXPECT_EQ(slotsOf(*stack), c.entries) << c.name;
    EXPECT_EQ(stack->size, static_cast<int>(c.entries.size())) << c.name;
    EXPECT_EQ(stack->lastadded, c.lastadded) << c.name;
    EXPECT_EQ(stack->current, c.current) << c.name;
    EXPECT_EQ(err, c.err) << c.name;
  }
}

TEST_F(StackFile, RereadingReplacesTheSlots) {
  write("0 0\n/a\n");
  auto stack = makeStack(10, {"/old1", "/old2"}, 1, 1);
  load(*stack);
  EXPECT_EQ(slotsOf(*stack), std::vector<std::string>{"/a"});
}

TEST_F(StackFile, BinaryGarbageKeepsTheStackUsableAndSurvivesARoundTrip) {
  std::mt19937 rng(4);
  for (int round = 0; round < 20; ++round) {
    std::string garbage(static_cast<size_t>(rng() % 20000), '\0');
    for (auto& ch : garbage) ch = static_cast<char>(rng() % 256);
    write(garbage);
    auto stack = KelStackNew(10);
    load(*stack);
    ASSERT_LE(stack->size, 10);
    ASSERT_EQ(stack->dir.size(), static_cast<size_t>(stack->size));
    if (stack->size > 0) {
      ASSERT_GE(stack->lastadded, 0);
      ASSERT_LT(stack->lastadded, stack->size);
      ASSERT_GE(stack->current, 0);
      ASSERT_LT(stack->current, stack->size);
    }
    for (const auto& slot : stack->dir) {
      ASSERT_TRUE(slot);
      ASSERT_LE(slot->size(), 1023u);
    }
    stackBack(stack.get(), 3);
    stackRemember(stack.get(), "/new");
    ::testing::internal::CaptureStderr();
    writeStackFile(stack.get(), path());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    auto again = KelStackNew(10);
    // Entries cut at 1023 characters are reported as too long again, but read back whole.
    EXPECT_EQ(load(*again).find("parsing"), std::string::npos);
    EXPECT_EQ(slotsOf(*again), slotsOf(*stack)) << "round " << round;
    EXPECT_EQ(again->lastadded, stack->lastadded);
    EXPECT_EQ(again->current, stack->current);
  }
}

TEST_F(StackFile, WritesHeaderAndSlotsInSlotOrder) {
  auto stack = makeStack(3, {"/d", "/b", "/c"}, 0, 2);
  writeStackFile(stack.get(), path());
  EXPECT_EQ(read(), "0 2\n/d\n/b\n/c\n");

  // Turned off: the file is left alone.
  stack->maxsize = 0;
  write("keep");
  writeStackFile(stack.get(), path());
  EXPECT_EQ(read(), "keep");
}

TEST_F(StackFile, FailedWriteKeepsTheOldFileAndSaysSo) {
  for (bool canOpen : {false, true}) {
    write("0 0\n/old\n");
    // The replacement cannot be started, or its first write fails.
    FaultyPlatform platform;
    platform.fail({.call = canOpen ? Call::Write : Call::OpenReplace, .error = ENOSPC});
    ScopedPlatform scoped(platform);
    auto stack = makeStack(10, {"/a", "/b"}, 1, 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(writeStackFile(stack.get(), path()), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Kel: Error opening stack-file " + path() + " for write.\n");
    EXPECT_EQ(read(), "0 0\n/old\n");
  }
}

// A stream that yields `content`; the caller closes it.
std::FILE* streamOf(const std::string& content) {
  std::FILE* f = std::tmpfile();
  std::fwrite(content.data(), 1, content.size(), f);
  std::rewind(f);
  return f;
}

// The console list of the stack, with the answer read from `answer`.
struct Shown {
  int result;
  std::string out;
};
Shown showOnConsole(KelStack* stack, const std::string& answer) {
  std::FILE* in = streamOf(answer);
  ::testing::internal::CaptureStdout();
  int result = chooseOnConsole(nullptr, stack, false, in);
  std::string out = ::testing::internal::GetCapturedStdout();
  std::fclose(in);
  return {result, out};
}

TEST(StackChooser, FullRingListsOldestFirstAndMapsTheAnswerBack) {
  std::vector<std::string> paths;
  for (int i = 0; i < 10; ++i) paths.push_back("/slot" + std::to_string(i));
  auto stack = makeStack(10, paths, 3, 3);
  Shown shown = showOnConsole(stack.get(), "1\n");
  std::string expected;
  for (int k = 0; k < 10; ++k) {
    int slot = (4 + k) % 10;
    char line[64];
    std::snprintf(line, sizeof line, "%2d /slot%d%s\n", k + 1, slot, slot == 3 ? " *" : "");
    expected += line;
  }
  expected += "\nPlease choose one (<Enter> to abort): ";
  EXPECT_EQ(shown.out, expected);
  EXPECT_EQ(shown.result, 4);
  EXPECT_EQ(stack->current, 4);
}

TEST(StackChooser, Answers) {
  struct Case {
    std::string answer;
    int result;  // -1: nothing chosen, current stays 2
  };
  const Case
      cases[] =
          {
              {"3\n", 2},  {"3abc\n", 2},  {"  2\n", 1},         {"1", 0},
              {"\n", -1},  {"", -1},       {"0\n", -1},          {"-1\n", -1},
              {"4\n", -1}, {"word\n", -1}, {"4294967297\n", -1},  // does not wrap round to 1
          };
  for (const auto& c : cases) {
    auto stack = makeStack(10, {"/a", "/b", "/c"}, 2, 2);
    Shown shown = showOnConsole(stack.get(), c.answer);
    EXPECT_EQ(shown.result, c.result) << "answer '" << c.answer << "'";
    EXPECT_EQ(stack->current, c.result < 0 ? 2 : c.result) << "answer '" << c.answer << "'";
    EXPECT_EQ(shown.out, " 1 /a\n 2 /b\n 3 /c *\n\nPlease choose one (<Enter> to abort): ");
  }
}

TEST(StackChooser, NothingToShow) {
  auto off = makeStack(0, {"/a"}, 0, 0);
  auto empty = makeStack(10, {}, -1, -1);
  auto overfull = makeStack(1, {"/a", "/b"}, 0, 0);
  for (KelStack* stack :
       {off.get(), empty.get(), overfull.get(), static_cast<KelStack*>(nullptr)}) {
    Shown shown = showOnConsole(stack, "1\n");
    EXPECT_EQ(shown.result, -1);
    EXPECT_EQ(shown.out, "");
  }
}

TEST(StackChooser, DamagedNumbersStillListEveryEntry) {
  auto stack = makeStack(3, {"/a", "/b", "/c"}, -5, -7);
  Shown shown = showOnConsole(stack.get(), "3\n");
  EXPECT_EQ(shown.out, " 1 /c\n 2 /a\n 3 /b\n\nPlease choose one (<Enter> to abort): ");
  EXPECT_EQ(shown.result, 1);
  EXPECT_EQ(stack->current, 1);
}

TEST(ReadNumber, ALongAnswerLeavesTheNextLineAlone) {
  for (size_t length : {29u, 30u, 31u, 45u}) {
    std::FILE* in = streamOf(std::string(length, '7') + "\n5\n");
    readNumber(in);
    EXPECT_EQ(readNumber(in), 5) << length;
    std::fclose(in);
  }
}

// The driver in a jail without KELHOME and HOME, where the directories /p/a and /p/b exist,
// for the stack file's place when there is no home directory; `driveC` adds the drives c: and
// x:, made of the jail's directories c and x.
class NoHome : public TempDir {
 protected:
  void start(bool driveC) {
    jail_ = dir_ + "/jail";
    for (const char* d : {"p/a", "p/b", "c", "x"}) fs::create_directories(jail_ + "/" + d);
    Emulation e{.root = jail_, .env = std::map<std::string, std::string>{}};
    if (driveC) e.drives = {{'c' - 'a', jail_ + "/c"}, {'x' - 'a', jail_ + "/x"}};
    platform_ = std::make_unique<EmulatedPlatform>(std::move(e));
    scoped_ = std::make_unique<ScopedPlatform>(*platform_);
  }
  void TearDown() override {
    scoped_.reset();
    TempDir::TearDown();
  }
  // The file at `path` in the jail, "" when there is none.
  std::string file(const std::string& path) const { return readWholeFile(jail_ + path); }
  // Every file in the jail, by its path there.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(jail_))
      if (e.is_regular_file()) out.push_back(e.path().string().substr(jail_.size()));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string jail_;
  std::unique_ptr<EmulatedPlatform> platform_;
  std::unique_ptr<ScopedPlatform> scoped_;
};

void runWith(std::vector<std::string> args) {
  args.insert(args.begin(), "kel");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  runKel(static_cast<int>(args.size()), argv.data());
  ::testing::internal::GetCapturedStdout();
}

TEST_F(NoHome, LivesInTheRootAndDashDChangesNothingWithoutDrives) {
  start(false);
  writeWholeFile(jail_ + "/stack.kel", "0 0\n/p/a\n");
  runWith({"-d", "x", "-c", "/p/b"});
  EXPECT_EQ(file("/stack.kel"), "1 1\n/p/a\n/p/b\n");
  runWith({"-"});
  EXPECT_EQ(file("/stack.kel"), "1 0\n/p/a\n/p/b\n");
  EXPECT_EQ(fs::current_path(), jail_ + "/p/a");
  EXPECT_EQ(files(), (std::vector<std::string>{"/.stack.kel.lock", "/stack.kel"}));
}

TEST_F(NoHome, LivesOnDriveCWhereDrivesExistAndDashDMovesIt) {
  start(true);
  runWith({"-c", "/p/a"});
  EXPECT_EQ(file("/c/stack.kel"), "0 0\n/p/a\n");
  runWith({"-d", "x", "-c", "/p/b"});
  EXPECT_EQ(file("/x/stack.kel"), "0 0\n/p/b\n");
  // Too late once the stack has been read.
  runWith({"-", "-d", "x", "-c", "/p/b"});
  EXPECT_EQ(file("/c/stack.kel"), "0 0\n/p/a\n");
}

}  // namespace
}  // namespace kel
