// The directory stack as a user meets it: every directory entered is remembered in the stack
// file; "-", "+" and "=" move through it.
#include <gtest/gtest.h>

#include <filesystem>

#include "world.h"

namespace kel::e2e {
namespace {

// prefix followed by the number n.
std::string named(const char* prefix, int n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

class Stack : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    mkdirs({"a/b", "b", "c"});
  }
  std::string stackFile() const { return home() + "/stack.kel"; }
  std::string stack() const { return readFile(stackFile()); }
  // The stack file holding `header` and then one path per line.
  static std::string file(const std::string& header, const std::vector<std::string>& paths) {
    std::string s = header + "\n";
    for (const auto& p : paths) s += p + "\n";
    return s;
  }
  // Enters a, b and c in turn.
  void enterABC() {
    for (const char* d : {"a", "b", "c"}) kel({"-c", at(d)});
    wentTo();
  }
};

TEST_F(Stack, EveryDirectoryEnteredBecomesTheNewestEntry) {
  EXPECT_FALSE(exists(stackFile()));
  Result r = kel({"-c", at("a")});
  EXPECT_EQ(r.out, "-> " + at("a") + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(stack(), file("0 0", {at("a")}));

  kel({"-c", at("b")});
  kel({"-c", at("c")});
  EXPECT_EQ(stack(), file("2 2", {at("a"), at("b"), at("c")}));

  // Going home with no name is remembered too.
  kel({});
  EXPECT_EQ(wentTo(), home());
  EXPECT_EQ(stack(), file("3 3", {at("a"), at("b"), at("c"), home()}));

  // So are a search's single match and a chosen one.
  writeFile(home() + "/treedata.kel", at("a") + "\n" + at("b") + "\n" + at("a/b") + "\n");
  kel({"a"});
  EXPECT_EQ(wentTo(), at("a"));
  kel({"b"}, "2\n");
  EXPECT_EQ(wentTo(), at("b"));
  EXPECT_EQ(stack(), file("5 5", {at("a"), at("b"), at("c"), home(), at("a"), at("b")}));
}

TEST_F(Stack, StepsFromTheNewestEntry) {
  struct Case {
    std::vector<std::string> args;
    const char* target;
    const char* header;
  };
  const Case cases[] = {
      {{"-"}, "b", "2 1"},
      {{"-2"}, "a", "2 0"},
      {{"-3"}, "c", "2 2"},
      {{"+"}, "a", "2 0"},
      {{"+2"}, "b", "2 1"},
      {{"-0"}, "c", "2 2"},
      {{"-", "-"}, "a", "2 0"},
      {{"-", "+"}, "c", "2 2"},
      {{"-10"}, "b", "2 1"},
      {{"-", "-c", at("a")}, "b", "2 1"},  // a stack target goes before "-c"
  };
  const std::vector<std::string> abc = {at("a"), at("b"), at("c")};
  for (const auto& c : cases) {
    writeFile(stackFile(), file("2 2", abc));
    Result r = kel(c.args);
    std::string args;
    for (const auto& a : c.args) args += a + " ";
    EXPECT_EQ(r.out, "-> " + at(c.target) + "\n") << args;
    EXPECT_EQ(r.err, "") << args;
    EXPECT_EQ(wentTo(), at(c.target)) << args;
    EXPECT_EQ(stack(), file(c.header, abc)) << args;
  }
}

TEST_F(Stack, StepsWithAnEmptyStackYieldNothing) {
  Result r = kel({"-", "+3", "-c", at("b")});
  EXPECT_EQ(r.out, "-> " + at("b") + "\n");
  EXPECT_EQ(wentTo(), at("b"));
  EXPECT_EQ(stack(), file("0 0", {at("b")}));
}

TEST_F(Stack, ElevenDirectoriesOverwriteTheOldest) {
  std::vector<std::string> dirs;
  for (int i = 0; i < 11; ++i) {
    dirs.push_back(at(named("d", i)));
    mkdirs({named("d", i)});
    kel({"-c", dirs.back()});
  }
  std::vector<std::string> expected(dirs.begin(), dirs.begin() + 10);
  expected[0] = dirs[10];
  EXPECT_EQ(stack(), file("0 0", expected));
  // Back from the newest is the one before it; forward from the newest wraps to the oldest.
  kel({"-"});
  EXPECT_EQ(wentTo(), dirs[9]);
  writeFile(stackFile(), file("0 0", expected));
  kel({"+"});
  EXPECT_EQ(wentTo(), dirs[1]);
}

TEST_F(Stack, SizeAndDriveOptionsCountOnlyBeforeTheFirstStackOption) {
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(at(named("s", i)));
  const std::string full = file("9 9", ten);

  writeFile(stackFile(), full);
  kel({"-z", "3", "-"});
  // Three paths read, the header repaired to slot 0, then one step back from there.
  EXPECT_EQ(stack(), file("0 2", {ten[0], ten[1], ten[2]}));

  writeFile(stackFile(), full);
  kel({"-", "-z", "3"});
  EXPECT_EQ(stack(), file("9 8", ten));

  // "-d" has no effect without drives: the stack stays in the home directory.
  writeFile(stackFile(), full);
  kel({"-d", "x", "-"});
  EXPECT_EQ(stack(), file("9 8", ten));
}

TEST_F(Stack, SizeZeroTurnsTheStackOff) {
  const std::string content = file("2 2", {at("a"), at("b"), at("c")});
  writeFile(stackFile(), content);
  Result r = kel({"-z", "0", "-"});
  // Nothing to step to, so the run goes home; the stack file is neither used nor written.
  EXPECT_EQ(wentTo(), home());
  EXPECT_EQ(stack(), content);
  r = kel({"-z", "0", "=", "-c", at("a")}, "1\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");  // nothing to offer, so no screen to start
  EXPECT_EQ(wentTo(), "");
  EXPECT_EQ(stack(), content);
}

TEST_F(Stack, EqualsOffersTheStackOldestFirst) {
  enterABC();
  Result r = kel({"="}, "1\n");
  EXPECT_EQ(r.out, " 1 " + at("a") + "\n 2 " + at("b") + "\n 3 " + at("c") +
                       " *\n\nPlease choose one (<Enter> to abort): -> " + at("a") + "\n");
  EXPECT_EQ(r.err, kNoScreen);
  EXPECT_EQ(wentTo(), at("a"));
  EXPECT_EQ(stack(), file("2 0", {at("a"), at("b"), at("c")}));

  // A full ring starts after its newest entry; "-N" and "-o" change nothing on the console.
  std::vector<std::string> ring;
  for (int i = 0; i < 10; ++i) ring.push_back(at(named("r", i)));
  mkdirs({"r4"});
  writeFile(stackFile(), file("3 3", ring));
  r = kel({"-N", "-o", "="}, "1\n");
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), " 1 " + ring[4] + "\n");
  EXPECT_NE(r.out.find("10 " + ring[3] + " *\n"), std::string::npos);
  EXPECT_EQ(wentTo(), ring[4]);
  EXPECT_EQ(stack(), file("3 4", ring));
}

TEST_F(Stack, CancelledChoiceEndsTheRunAtOnce) {
  enterABC();
  const std::string before = stack();
  for (const char* answer : {"", "\n", "0\n", "4\n", "no\n"}) {
    Result r = kel({"=", "-c", at("a"), "-v"}, answer);
    EXPECT_EQ(r.out, " 1 " + at("a") + "\n 2 " + at("b") + "\n 3 " + at("c") +
                         " *\n\nPlease choose one (<Enter> to abort): ")
        << "answer '" << answer << "'";
    EXPECT_EQ(r.err, kNoScreen);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(wentTo(), "");
    EXPECT_EQ(stack(), before);
  }
  // An empty stack has nothing to offer: the run ends the same way.
  std::filesystem::remove(stackFile());
  Result r = kel({"=", "-c", at("a")});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(wentTo(), "");
}

TEST_F(Stack, LastStackOptionThatYieldsADirectoryDecides) {
  enterABC();
  Result r = kel({"-", "=", "+"}, "1\n");
  EXPECT_EQ(wentTo(), at("b"));
  EXPECT_EQ(stack(), file("2 1", {at("a"), at("b"), at("c")}));
}

TEST_F(Stack, TargetThatIsGoneIsReportedAndTheMoveKept) {
  enterABC();
  std::filesystem::remove(at("b"));
  Result r = kel({"-"});
  EXPECT_EQ(r.out, "-> " + at("b") + "\n");
  EXPECT_EQ(r.err, "Kel: Cannot change to " + at("b") + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(wentTo(), "");
  EXPECT_EQ(stack(), file("2 1", {at("a"), at("b"), at("c")}));
}

TEST_F(Stack, DamagedStackFilesKeepWhatCanBeRead) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> args;
    std::string err;
    std::string target;
    std::string after;
  };
  const std::string a = at("a"), b = at("b"), c = at("c");
  const std::string parse = "Kel: Error parsing stack\n";
  const Case cases[] = {
      {"no final line feed", "1 1\n" + a + "\n" + b, {"-"}, "", a, file("1 0", {a, b})},
      {"negative header", file("-5 -7", {a, b, c}), {"-"}, "", c, file("0 2", {a, b, c})},
      {"huge header", file("2147483648 99", {a, b}), {"+"}, "", b, file("0 1", {a, b})},
      {"garbled header", file("x y", {a, b}), {"-c", c}, parse, c, file("2 2", {a, b, c})},
      {"empty file", "", {"-c", c}, parse, c, file("0 0", {c})},
      {"binary garbage",
       std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "\n" + a + "\n",
       {"-c", b},
       parse,
       b,
       ""},
  };
  for (const auto& k : cases) {
    writeFile(stackFile(), k.content);
    Result r = kel(k.args);
    EXPECT_EQ(r.status, 0) << k.name;
    EXPECT_EQ(r.err, k.err) << k.name;
    EXPECT_EQ(wentTo(), k.target) << k.name;
    if (!k.after.empty()) {
      EXPECT_EQ(stack(), k.after) << k.name;
    }
  }
  // The garbage below the header survives as entries, the readable path among them, and b is
  // the newest.
  std::string kept = stack();
  EXPECT_EQ(kept.substr(0, 4), "3 3\n");
  EXPECT_NE(kept.find("\n" + a + "\n"), std::string::npos);
  EXPECT_EQ(kept.substr(kept.size() - b.size() - 2), "\n" + b + "\n");
}

TEST_F(Stack, UnwritableStackFileIsReportedAndTheRunGoesOn) {
  // A directory in the stack file's place cannot be replaced.
  std::filesystem::create_directory(stackFile());
  Result r = kel({"-c", at("a")});
  EXPECT_EQ(r.out, "-> " + at("a") + "\n");
  EXPECT_EQ(r.err, "Kel: Error opening stack-file " + stackFile() + " for write.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wentTo(), at("a"));

  // A home directory that does not exist.
  const std::string nowhere = at("nowhere");
  r = kel({"-c", at("b")}, "", "", {{"KELHOME", nowhere}});
  EXPECT_EQ(r.err, "Kel: Error opening stack-file " + nowhere + "/stack.kel for write.\n");
  EXPECT_EQ(wentTo(), at("b"));
}

TEST_F(Stack, StackFileThroughASymbolicLinkIsReplacedAtItsTarget) {
  const std::string real = at("real-stack.kel");
  writeFile(real, file("0 0", {at("a")}));
  std::filesystem::create_symlink(real, stackFile());
  kel({"-c", at("b")});
  EXPECT_TRUE(std::filesystem::is_symlink(stackFile()));
  EXPECT_EQ(readFile(real), file("1 1", {at("a"), at("b")}));
}

TEST_F(Stack, DirectoriesThatCannotBeOneLineAreEnteredButNotRemembered) {
  enterABC();
  const std::string before = stack();
  mkdirs({"line\nfeed"});
  Result r = kel({"-c", at("line\nfeed")});
  EXPECT_EQ(wentTo(), at("line\nfeed"));
  EXPECT_EQ(stack(), before);

  // Deeper than a path buffer holds: the path would be remembered cut short.
  std::string deep = "x";
  std::string name(200, 'n');
  for (int i = 0; i < 6; ++i) deep += "/" + name;
  mkdirs({deep});
  r = kel({"-c", "."}, "", at(deep));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wentTo(), at(deep));
  EXPECT_EQ(stack(), before);
}

}  // namespace
}  // namespace kel::e2e
