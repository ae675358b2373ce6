// Paths whose names hold control characters: on a terminal kel shows those bytes escaped, so
// that a directory's name cannot retitle the window or move the cursor; to a pipe it writes
// every path exactly as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "world.h"

namespace kel::e2e {
namespace {

using ControlCharacters = World;

// ESC ] 0 ; ... BEL retitles a terminal window; then a tab, a backslash, the C1 control CSI
// and a right-to-left override, both in UTF-8.
const std::string kName =
    "t\033]0;owned\a\t\\\xc2\x9b"
    "2J\xe2\x80\xae";
const std::string kShown = "t\\x1b]0;owned\\x07\\x09\\\\u009b2J\\u202e";

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

TEST_F(ControlCharacters, AreEscapedOnATerminalAndWrittenAsTheyAreToAPipe) {
  mkdirs({"a/" + kName, "b/" + kName});
  const std::string a = at("a/" + kName), b = at("b/" + kName);
  writeFile(home() + "/treedata.kel", a + "\n" + b + "\n");
  // Typed, the backslash is doubled so that it stands for itself.
  const std::string typed = replaced(kName, "\\", "\\\\");
  const std::string list = "1  " + a + "\n2  " + b + "\n\nPerfect match for 2 directories.\n" +
                           "Please choose one (<Enter> to abort): ";
  // -o keeps every choice on the console list.
  struct Case {
    std::vector<std::string> args;
    std::string input, out, err;
  };
  const Case cases[] = {
      {{"-c", a}, "", "-> " + a + "\n", ""},
      {{"-o", typed}, "2\n", list + "-> " + b + "\n", ""},
      {{"-o", "-q", typed}, "\n", a + "\n" + b + "\n" + list, ""},
      {{"-o", "="},
       "\n",
       " 1 " + a + "\n 2 " + b + " *\n\nPlease choose one (<Enter> to abort): ",
       ""},
      {{"-r", a + "x"}, "", "", "Kel: " + a + "x is not a directory.\n"},
  };
  for (bool terminal : {true, false}) {
    std::filesystem::remove(home() + "/stack.kel");
    for (const auto& c : cases) {
      const Result r = kel(c.args, Session{.input = c.input, .terminal = terminal});
      const std::string how = (terminal ? "terminal: " : "pipe: ") + c.args[1];
      EXPECT_EQ(r.out, terminal ? replaced(c.out, kName, kShown) : c.out) << how;
      EXPECT_EQ(r.err, terminal ? replaced(c.err, kName, kShown) : c.err) << how;
    }
  }
}

}  // namespace
}  // namespace kel::e2e
