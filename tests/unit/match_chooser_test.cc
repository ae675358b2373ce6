// The console chooser for a list of matches, and how an answer is read.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "choose/console.h"

namespace kel {
namespace {

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// A stream that reads `text` and then ends.
File input(const std::string& text) {
  File f(std::tmpfile());
  std::fwrite(text.data(), 1, text.size(), f.get());
  std::rewind(f.get());
  return f;
}

TEST(ReadNumber, AnswersAsTyped) {
  struct Case {
    std::string typed;
    int number;
  };
  const Case cases[] = {
      {"3\n", 3},
      {"3 letters\n", 3},
      {"  2\n", 2},
      {"+4\n", 4},
      {"\n", 0},
      {"", 0},
      {"0\n", 0},
      {"-1\n", -1},
      {"word\n", 0},
      {"7", 7},
      {"4294967297\n", INT_MAX},
      {"-4294967297\n", INT_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("typed '" + c.typed + "'");
    File in = input(c.typed);
    EXPECT_EQ(readNumber(in.get()), c.number);
  }
}

TEST(ReadNumber, EachAnswerIsOneLine) {
  // 30 digits and the line feed fill the answer buffer exactly; an overlong answer loses the
  // rest of its line. Neither may swallow the next answer.
  File in = input(std::string(30, '9') + "\n2\n" + std::string(40, '1') + "\n5\n");
  EXPECT_EQ(readNumber(in.get()), INT_MAX);
  EXPECT_EQ(readNumber(in.get()), 2);
  EXPECT_EQ(readNumber(in.get()), INT_MAX);
  EXPECT_EQ(readNumber(in.get()), 5);
  EXPECT_EQ(readNumber(in.get()), 0);
}

TEST(MatchChooser, ListsSortedNumberedAndReturnsTheAnswer) {
  nameset list;
  for (const char* p : {"c:/b", "c:/a/x", "c:/B"}) addToNamesetArray(p, &list);
  File in = input("2\n");
  ::testing::internal::CaptureStdout();
  int chosen = chooseOnConsole(&list, nullptr, true, in.get());
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(*list.array[1], "c:/a/x");
  EXPECT_EQ(out,
            "1  c:/B\n2  c:/a/x\n3  c:/b\n\nPerfect match for 3 directories.\n"
            "Please choose one (<Enter> to abort): ");

  File empty = input("");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(chooseOnConsole(&list, nullptr, false, empty.get()), 0);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("\nWild match for 3 directories.\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kel
