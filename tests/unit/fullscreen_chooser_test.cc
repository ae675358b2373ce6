// The full-screen chooser on a fake terminal: which key scripts choose what, and what the screen
// shows on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "choose/fullscreen.h"
#include "fake_terminal.h"
#include "test_util.h"

namespace kel {
namespace {

// "/dir/01" .. "/dir/<n>", given in reverse so that the chooser has to sort them.
std::unique_ptr<nameset> numbered(int n) {
  auto list = namesetNew();
  for (int i = n; i >= 1; --i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "/dir/%02d", i);
    addToNamesetArray(buf, list.get());
  }
  return list;
}

std::unique_ptr<nameset> listOf(const std::vector<std::string>& paths) {
  auto list = namesetNew();
  for (const auto& p : paths) addToNamesetArray(p, list.get());
  return list;
}

// A stack of `paths`, oldest first, with `current` the slot marked.
std::unique_ptr<KelStack> stackOf(const std::vector<std::string>& paths, int current) {
  auto stack = KelStackNew(10);
  for (const auto& p : paths) addToKelStackDir(p, stack.get());
  stack->lastadded = static_cast<int>(paths.size()) - 1;
  stack->current = current;
  return stack;
}

// Runs the chooser on `screen`. A run that had the screen ends with a line feed on standard
// output.
int choose(FakeScreen& screen, nameset* list, KelStack* stack, bool perfect, bool useNumbers) {
  const int opened = screen.timesOpened();
  testing::internal::CaptureStdout();
  const int result = chooseFullScreen(list, stack, perfect, useNumbers, screen.opener());
  const bool ran = screen.timesOpened() > opened && result != -2;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), ran ? "\n" : "");
  return result;
}

// Feeds a script in the notation of the case table: letters and digits as typed, and a few
// named keys in angle brackets.
void script(FakeScreen& screen, const std::string& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '<' || keys.size() - i < 3) {
      screen.type(keys.substr(i, 1));
      continue;
    }
    const size_t end = keys.find('>', i);
    const std::string name = keys.substr(i + 1, end - i - 1);
    const std::pair<const char*, int> named[] = {
        {"enter", kEnter},   {"esc", kEscape},       {"ctrl-c", kCtrlC}, {"bs", kKeyBackspace},
        {"del", 127},        {"up", kKeyUp},         {"down", kKeyDown}, {"pgup", kKeyPPage},
        {"pgdn", kKeyNPage}, {"kpenter", kKeyEnter}, {"ctrl-h", 8},
    };
    for (const auto& [n, k] : named)
      if (name == n) screen.keys({k});
    i = end;
  }
}

TEST(FullScreenChooser, KeyScriptsChoose) {
  struct Case {
    const char* what;
    int lines;
    int n;
    bool useNumbers;
    std::string keys;
    int chosen;
  };
  const Case cases[] = {
      // 30 entries, pages of 22: the last page (entries 9..30) is shown first.
      {"letter on the last page", 25, 30, false, "a", 9},
      {"last letter", 25, 30, false, "v", 30},
      {"letter on the first page", 25, 30, false, "wc", 3},
      {"letter below the short first page", 25, 30, false, "wk", 11},
      {"page up by key", 25, 30, false, "<up>a", 1},
      {"page up and down again", 25, 30, false, "w<pgdn>a", 9},
      {"page up past the first page", 25, 30, false, "wwwa", 1},
      {"page down past the last page", 25, 30, false, "xx<down>a", 9},
      {"two full pages", 25, 44, false, "<pgup>v", 22},
      {"enter aborts", 25, 30, false, "<enter>", -1},
      {"keypad enter aborts", 25, 30, false, "<kpenter>", -1},
      {"escape aborts", 25, 30, false, "<esc>", -1},
      {"ctrl-c aborts", 25, 30, false, "<ctrl-c>", -1},
      {"a terminal that goes away aborts", 25, 30, false, "", -1},
      {"other keys choose nothing", 25, 30, false, "yzA!<enter>", -1},
      // Digits end at once when no further digit could name a row of the page.
      {"digit on a short page", 25, 5, false, "3", 3},
      {"zero on the first page", 25, 5, false, "0", 0},
      {"digit 2 on 15 rows", 25, 15, false, "2", 2},
      {"digit 1 on 15 rows waits", 25, 15, false, "12", 12},
      {"leading zero", 25, 15, false, "05", 5},
      {"digit 2 on 19 rows ends", 25, 19, false, "20", 2},
      {"digit 2 on 20 rows waits", 25, 20, false, "20", 20},
      {"digit 3 on 29 rows ends", 32, 29, true, "30", 3},
      {"digits count from the page", 25, 30, false, "1<enter>", 9},
      {"second digit always ends", 25, 30, false, "19a", 27},
      {"backspace takes the digit back", 25, 15, false, "1<bs><enter>", -1},
      {"delete takes the digit back", 25, 15, false, "1<del>3", 3},
      {"ctrl-h takes the digit back", 25, 15, false, "1<ctrl-h>2", 2},
      {"backspace with nothing typed", 25, 15, false, "<bs>b", 2},
      {"enter keeps typed digits", 25, 15, false, "1<enter>", 1},
      {"escape drops typed digits", 25, 15, false, "1<esc>", -1},
      {"typed digits beat the letter", 25, 15, false, "1c", 1},
      // Letters select only rows a page can have.
      {"letter beyond a page of 5", 8, 10, false, "f<enter>", -1},
      {"last letter of a page of 5", 8, 10, false, "e", 10},
      // Numbers: pages up to 99 rows, still letters a..v.
      {"numbers page of 47", 50, 60, true, "47", 60},
      {"letters on a numbered page", 50, 60, true, "v", 35},
      {"help keeps the keys", 25, 30, false, "?b", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeScreen screen(c.lines, 80);
    script(screen, c.keys);
    auto list = numbered(c.n);
    EXPECT_EQ(choose(screen, list.get(), nullptr, true, c.useNumbers), c.chosen);
    EXPECT_FALSE(screen.isOpen());
    EXPECT_EQ(screen.badWrites(), 0);
    EXPECT_EQ(list->array.front(), "/dir/01");  // left sorted
  }
}

TEST(FullScreenChooser, FirstScreenIsTheLastPage) {
  FakeScreen screen(25, 80);
  screen.type("w");
  auto list = numbered(30);
  choose(screen, list.get(), nullptr, true, false);
  // The script ran out after "w": the screen shows the first page.
  std::string expected(14, '\n');
  for (int i = 1; i <= 8; ++i)
    expected +=
        std::string(1, static_cast<char>('a' + i - 1)) + " /dir/0" + std::to_string(i) + "\n";
  expected +=
      "\nPerfect match for 30 directories.     w=up x=down ?=help  Page 1/2\n"
      "Please choose one (<Enter> to abort):\n";
  EXPECT_EQ(screen.text(), expected);

  FakeScreen last(25, 80);
  last.type("x");
  choose(last, list.get(), nullptr, false, false);
  EXPECT_EQ(last.row(0), "a /dir/09");
  EXPECT_EQ(last.row(21), "v /dir/30");
  EXPECT_EQ(last.row(23), "Wild match for 30 directories.        w=up x=down ?=help  Page 2/2");
  EXPECT_EQ(last.cursorRow(), 24);
  EXPECT_EQ(last.cursorColumn(), 39);

  // A single short page stays next to the prompt whatever the page keys.
  auto few = numbered(5);
  FakeScreen one(25, 80);
  one.type("xw");
  choose(one, few.get(), nullptr, true, false);
  EXPECT_EQ(one.row(16), "");
  EXPECT_EQ(one.row(17), "a /dir/01");
  EXPECT_EQ(one.row(21), "e /dir/05");
  EXPECT_EQ(one.row(23).substr(38), "w=up x=down ?=help  Page 1/1");
}

TEST(FullScreenChooser, NumberedRowsAndTypedDigits) {
  FakeScreen screen(50, 120);
  screen.type("4");
  auto list = numbered(60);
  choose(screen, list.get(), nullptr, true, true);
  EXPECT_EQ(screen.row(0), " 1 /dir/14");
  EXPECT_EQ(screen.row(46), "47 /dir/60");
  EXPECT_EQ(screen.row(48).substr(38), "w=up x=down ?=help  Page 2/2");
  EXPECT_EQ(screen.row(49), "Please choose one (<Enter> to abort):  4");
  EXPECT_EQ(screen.cursorColumn(), 40);
}

TEST(FullScreenChooser, Help) {
  const std::string kHelp =
      "w or <Up>         Page Up.\n"
      "x or <Down>       Page Down.\n"
      ", or <Left>       Scroll 1 left.\n"
      ". or <Right>      Scroll 1 right.\n"
      "< or [            Scroll 10 left.\n"
      "> or ]            Scroll 10 right.\n"
      "CTRL-a or <HOME>  Scroll to beginning.\n"
      "CTRL-e or <END>   Scroll to end.\n"
      "CTRL-c or <Esc>   Abort.\n"
      "<Enter>           Abort.\n"
      "\n"
      "Type w or x to quit help.\n";
  auto list = numbered(30);
  FakeScreen tall(20, 80);
  tall.type("?");
  choose(tall, list.get(), nullptr, true, false);
  EXPECT_EQ(tall.text().substr(0, kHelp.size()), kHelp);
  EXPECT_EQ(tall.row(19), "Please choose one (<Enter> to abort):");

  FakeScreen low(19, 80);
  low.type("?");
  choose(low, list.get(), nullptr, true, false);
  EXPECT_EQ(low.row(0), "Screenheight must be > 20 for help.");
  EXPECT_EQ(low.row(1), "");

  // A page key ends the help, even where it moves nothing.
  FakeScreen back(25, 80);
  back.type("?x");
  choose(back, list.get(), nullptr, true, false);
  EXPECT_EQ(back.row(0), "a /dir/09");
}

TEST(FullScreenChooser, ScrollingSideways) {
  auto list = listOf({"/aaaa/bbbb/cccc/dddd/eeee/ffff/gggg/hhhh/iiii/jjjj/kkkk", "/short"});
  const std::string longest = "/aaaa/bbbb/cccc/dddd/eeee/ffff/gggg/hhhh/iiii/jjjj/kkkk";
  struct Case {
    std::string keys;
    std::string row;  // of the long path
  };
  const Case cases[] = {
      {".", "a " + longest.substr(1)},
      {"...,", "a " + longest.substr(2)},
      {"]", "a " + longest.substr(10)},
      {"]]<", "a " + longest.substr(10)},
      {"[", "a " + longest},
      {"]]]]]]]", "a"},  // stops at the longest length, 55
      {"]]]]]],", "a " + longest.substr(54)},
      {"]]\x01", "a " + longest},
      {"\x05", "a " + longest.substr(55 - 40)},  // longest length less half the width
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    FakeScreen screen(25, 80);
    screen.type(c.keys);
    choose(screen, list.get(), nullptr, true, false);
    EXPECT_EQ(screen.row(20), c.row);
  }
  // Paths shorter than 32 characters still scroll to 32, leaving only the labels.
  auto shortList = listOf({"/a", "/b"});
  FakeScreen screen(25, 80);
  screen.type("]]]]");
  choose(screen, shortList.get(), nullptr, true, false);
  EXPECT_EQ(screen.row(20), "a");
  EXPECT_EQ(screen.row(21), "b");
}

TEST(FullScreenChooser, LongPathsKeepTheLastColumnEmpty) {
  const std::string path = "/" + std::string(100, 'p');
  auto list = listOf({path, "/x"});
  FakeScreen screen(25, 80);
  choose(screen, list.get(), nullptr, true, false);
  EXPECT_EQ(screen.row(20), "a " + path.substr(0, 77));
}

TEST(FullScreenChooser, NamesShowAsCharacters) {
  // A wide name, a combining accent, a byte that is no UTF-8, an escape sequence.
  auto list =
      listOf({"/\xe6\x97\xa5\xe6\x9c\xac/x", "/e\xcc\x81t\xc3\xa9", "/bad\xff", "/\x1b[2J"});
  FakeScreen screen(25, 80);
  screen.type(".");
  choose(screen, list.get(), nullptr, true, false);
  EXPECT_EQ(screen.badWrites(), 0);
  // Sorted by bytes; scrolled by one character.
  EXPECT_EQ(screen.row(18), "a \\x1b[2J");
  EXPECT_EQ(screen.row(19), "b bad\\xff");
  EXPECT_EQ(screen.row(20), "c e\xcc\x81t\xc3\xa9");
  EXPECT_EQ(screen.row(21), "d \xe6\x97\xa5\xe6\x9c\xac/x");

  FakeScreen more(25, 80);
  more.type("..");
  choose(more, list.get(), nullptr, true, false);
  EXPECT_EQ(more.row(18), "a [2J");
  EXPECT_EQ(more.row(20), "c t\xc3\xa9");
  EXPECT_EQ(more.row(21), "d \xe6\x9c\xac/x");

  // A terminal without UTF-8 gets every byte above 127 escaped.
  FakeScreen ascii(25, 80);
  ascii.unicode = false;
  choose(ascii, list.get(), nullptr, true, false);
  EXPECT_EQ(ascii.badWrites(), 0);
  EXPECT_EQ(ascii.row(21), "d /\\xe6\\x97\\xa5\\xe6\\x9c\\xac/x");
}

TEST(FullScreenChooser, AWideCharacterThatWouldReachTheLastColumnIsLeftOut) {
  std::string path = "/" + std::string(8, 'x');
  for (int i = 0; i < 10; ++i) path += "\xe6\x97\xa5";
  auto list = listOf({path, "/y"});
  FakeScreen screen(25, 20);
  choose(screen, list.get(), nullptr, true, false);
  // Columns 2..18 are for the path: 9 characters and 4 wide ones take 17 columns.
  EXPECT_EQ(screen.row(20), "a /xxxxxxxx\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5");
  FakeScreen odd(25, 21);
  choose(odd, list.get(), nullptr, true, false);
  EXPECT_EQ(odd.row(20), screen.row(20));
}

TEST(FullScreenChooser, StackShowsOldestFirstAndMarksCurrent) {
  auto stack = stackOf({"/one", "/two", "/three"}, 1);
  FakeScreen screen(25, 80);
  screen.type("c");
  EXPECT_EQ(choose(screen, nullptr, stack.get(), false, false), 2);
  EXPECT_EQ(stack->current, 2);
  EXPECT_EQ(screen.row(19), "a /one");
  EXPECT_EQ(screen.row(20), "b /two *");
  EXPECT_EQ(screen.row(21), "c /three");
  // No header for a stack, only the paging hint.
  EXPECT_EQ(screen.row(23), std::string(38, ' ') + "w=up x=down ?=help  Page 1/1");

  // A full ring starts after its newest entry.
  std::vector<std::string> ring;
  for (int i = 0; i < 10; ++i) ring.push_back("/r" + std::to_string(i));
  auto full = stackOf(ring, 3);
  full->lastadded = 3;
  FakeScreen ringScreen(25, 80);
  ringScreen.type("a");
  EXPECT_EQ(choose(ringScreen, nullptr, full.get(), false, true), 4);
  EXPECT_EQ(ringScreen.row(12), " 1 /r4");
  EXPECT_EQ(ringScreen.row(21), "10 /r3 *");
}

TEST(FullScreenChooser, StackResults) {
  struct Case {
    std::string keys;
    int chosen;
    int current;
  };
  const Case cases[] = {
      {"a", 0, 0},  {"3", 2, 2},        {"0", -1, 1},     {"4", -1, 1},
      {"d", -1, 1}, {"<enter>", -1, 1}, {"<esc>", -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    auto stack = stackOf({"/one", "/two", "/three"}, 1);
    FakeScreen screen(25, 80);
    script(screen, c.keys);
    EXPECT_EQ(choose(screen, nullptr, stack.get(), false, false), c.chosen);
    EXPECT_EQ(stack->current, c.current);
  }
  // Nothing to offer: no screen at all.
  FakeScreen screen(25, 80);
  auto empty = KelStackNew(10);
  EXPECT_EQ(choose(screen, nullptr, empty.get(), false, false), -1);
  auto broken = stackOf({"/a", "/b", "/c"}, 0);
  broken->maxsize = 2;
  EXPECT_EQ(choose(screen, nullptr, broken.get(), false, false), -1);
  EXPECT_EQ(choose(screen, nullptr, nullptr, false, false), -1);
  EXPECT_EQ(screen.timesOpened(), 0);
}

TEST(FullScreenChooser, TheMarkerNeedsRoomBeforeTheLastColumn) {
  // The path takes columns 2..13; the marker would take 14 and 15 and is drawn only when
  // 14 + 2 < columns - 1.
  auto stack = stackOf({"/aaaaaaaaaaa", "/b"}, 0);
  FakeScreen wide(25, 18);
  choose(wide, nullptr, stack.get(), false, false);
  EXPECT_EQ(wide.row(20), "a /aaaaaaaaaaa *");
  FakeScreen narrow(25, 17);
  choose(narrow, nullptr, stack.get(), false, false);
  EXPECT_EQ(narrow.row(20), "a /aaaaaaaaaaa");
}

TEST(FullScreenChooser, ResizingRedrawsAtTheNewSize) {
  auto list = numbered(30);
  FakeScreen screen(25, 80);
  screen.resizeTo(10, 40);
  screen.type("w");
  screen.resizeTo(3, 40);
  screen.resizeTo(1, 1);
  screen.resizeTo(0, 0);
  screen.type("x?");
  screen.resizeTo(12, 40);
  EXPECT_EQ(choose(screen, list.get(), nullptr, true, false), -1);
  EXPECT_EQ(screen.badWrites(), 0);
  // The help stays through a change of size; the prompt area is cut at the screen's width.
  EXPECT_EQ(screen.text(), "Screenheight must be > 20 for help.\n" + std::string(9, '\n') +
                               "Perfect match for 30 directories.     w=\n"
                               "Please choose one (<Enter> to abort):\n");

  // Pages of 7 rows: the page that holds the last entry shown before.
  FakeScreen shrink(25, 80);
  shrink.resizeTo(10, 80);
  shrink.type("w");
  choose(shrink, list.get(), nullptr, true, false);
  EXPECT_EQ(shrink.row(0), "a /dir/17");
  EXPECT_EQ(shrink.row(6), "g /dir/23");
  EXPECT_EQ(shrink.row(8).substr(38), "w=up x=down ?=help  Page 4/5");
  EXPECT_EQ(shrink.row(9), "Please choose one (<Enter> to abort):");

  FakeScreen tiny(25, 80);
  tiny.resizeTo(3, 40);
  tiny.type("b");
  // Keys still act on the page last shown.
  EXPECT_EQ(choose(tiny, list.get(), nullptr, true, false), 10);
  EXPECT_EQ(tiny.text(), "Screen too small.\n\n\n");
}

TEST(FullScreenChooser, SetUpFailures) {
  struct Case {
    const char* what;
    ScreenSize size;
    std::string failWith;
    std::string message;
  };
  const Case cases[] = {
      {"no terminal",
       {25, 80},
       "standard input is not a terminal",
       "Kel: cannot start the full screen: standard input is not a terminal.\n"},
      {"three lines", {3, 80}, "", "Kel: error: screen height must be > 3.\n"},
      {"no columns", {25, 0}, "", "Kel: error creating scroll window.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = numbered(3);
    FakeScreen screen(c.size.lines, c.size.columns);
    screen.type("a");
    testing::internal::CaptureStderr();
    EXPECT_EQ(chooseFullScreen(list.get(), nullptr, true, false, screen.opener(c.failWith)), -2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_FALSE(screen.isOpen());
  }
  FakeScreen enough(4, 80);
  enough.type("a");
  auto list = numbered(3);
  EXPECT_EQ(choose(enough, list.get(), nullptr, true, false), 3);
}

TEST(FullScreenChooser, LongestLengths) {
  auto list = listOf({"/a", "/" + std::string(40, 'b'), "/\xe6\x97\xa5"});
  EXPECT_EQ(maxLength(list.get()), 41);
  auto shortList = listOf({"/a"});
  EXPECT_EQ(maxLength(shortList.get()), 32);
  auto stack = stackOf({"/x", "/" + std::string(35, 'y')}, 0);
  EXPECT_EQ(maxLengthStack(stack.get()), 36);
  testing::internal::CaptureStderr();
  EXPECT_EQ(maxLength(nullptr), 32);
  EXPECT_EQ(maxLengthStack(nullptr), 32);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Kel: error in maxLength(), list == NULL\n"
            "Kel: error in maxLengthStack(), s == NULL\n");
  // Counted in characters when the screen shows UTF-8.
  std::string chars = "/";
  for (int i = 0; i < 40; ++i) chars += "\xe6\x97\xa5";
  auto unicodeList = listOf({chars});
  EXPECT_EQ(maxLength(unicodeList.get(), true), 41);
  EXPECT_EQ(maxLength(unicodeList.get(), false), 121);
}

}  // namespace
}  // namespace kel
