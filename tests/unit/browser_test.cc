// The tree browser: key scripts and the node they reach, in both modes; the path Enter gives,
// zoomed or not, with drive letters or without; what the screen shows; and the run on a fake
// terminal.
#include "graph/browser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "fake_terminal.h"
#include "graph_util.h"

namespace kel {
namespace {

// Feeds keys in a small notation: characters as typed, named keys in angle brackets.
void press(BrowserState& s, const std::string& keys) {
  const std::pair<const char*, int> named[] = {
      {"left", kKeyLeft},  {"right", kKeyRight},  {"up", kKeyUp},
      {"down", kKeyDown},  {"enter", kEnter},     {"kpenter", kKeyEnter},
      {"esc", kEscape},    {"bs", kKeyBackspace}, {"del", 127},
      {"home", kKeyHome},  {"end", kKeyEnd},      {"pgdn", kKeyNPage},
      {"pgup", kKeyPPage}, {"f1", kKeyF1},        {"tab", 9},
      {"ctrl-a", 1},       {"ctrl-b", 2},         {"ctrl-c", 3},
      {"ctrl-d", 4},       {"ctrl-e", 5},         {"ctrl-f", 6},
      {"ctrl-g", 7},       {"ctrl-h", 8},         {"ctrl-n", 14},
      {"ctrl-o", 15},      {"ctrl-p", 16},        {"ctrl-q", 17},
      {"ctrl-r", 18},      {"ctrl-u", 21},        {"ctrl-v", 22},
      {"ctrl-x", 24},      {"ctrl-y", 25},        {"ctrl-]", 29},
      {"lf", 10},
  };
  for (size_t i = 0; i < keys.size(); ++i) {
    int key = static_cast<unsigned char>(keys[i]);
    const size_t end = keys.find('>', i);
    if (keys[i] == '<' && end != std::string::npos && end - i > 1) {
      const std::string name = keys.substr(i + 1, end - i - 1);
      for (const auto& [n, k] : named)
        if (name == n) key = k;
      ASSERT_NE(key, '<') << "unknown key " << name;
      i = end;
    }
    browserKey(s, key, s.size);
  }
}

// Rows:  0 / -+- v --- a          Display order: / v v/a w w/a x y b bb bb/x
//        1    `- w -+- a -+- x
//        2          |     `- y
//        3          |- b
//        4          `- bb --- x
class Browser : public ::testing::Test {
 protected:
  SmallTree t{{"/w/a/x", "/w/bb/x", "/v/a", "/w/a/y", "/w/b"}};
  BrowserState start(const std::string& here, ScreenSize size = {25, 80}) {
    return startBrowser(t.root, here, false, true, size, true);
  }
  // Where the cursor is, in the unzoomed tree.
  static std::string at(const BrowserState& s) { return composedPath(s); }
};

TEST_F(Browser, StartsOnTheCurrentDirectoryOrTheDeepestNodeOnTheWay) {
  EXPECT_EQ(at(start("/w/a/y")), "/w/a/y");
  EXPECT_EQ(at(start("/w/a/y/deeper/still")), "/w/a/y");
  EXPECT_EQ(at(start("/w/nothing")), "/w");
  EXPECT_EQ(at(start("/elsewhere")), "/");
  EXPECT_EQ(at(start("")), "/");
  BrowserState s = start("/w/a");
  EXPECT_FALSE(s.searchMode);
  EXPECT_EQ(s.lastRow, 4);
  EXPECT_FALSE(s.done);
}

TEST_F(Browser, KeyScriptsReachNodes) {
  struct Case {
    const char* what;
    const char* from;
    std::string keys;
    const char* to;
  } cases[] = {
      // Moves, by letter and by the keys that act in both modes.
      {"down", "/w/a", "j", "/w/b"},
      {"down key", "/w/a", "<down><down>", "/w/bb"},
      {"up to a cousin", "/w/a", "k", "/v/a"},
      {"up key", "/w/bb", "<up>", "/w/b"},
      {"left", "/w/a", "h", "/w"},
      {"left by comma and key", "/w/a/x", ",<left>", "/w"},
      {"right", "/w/a", "l", "/w/a/x"},
      {"right by dot and key", "/w", ".<right>", "/w/a/x"},
      {"begin of row", "/w/a/x", "a", "/w"},
      {"begin of row by ^, ctrl-a and home", "/w/a/x", "^l<ctrl-a>l<home>", "/w"},
      {"end of row", "/w", "e", "/w/a/x"},
      {"end of row by $, ctrl-e and end", "/", "$h<ctrl-e>h<end>", "/v/a"},
      {"root", "/w/a/y", "1", "/"},
      {"last", "/v", "g", "/w/bb/x"},
      {"last by G and ctrl-g", "/v", "G1<ctrl-g>", "/w/bb/x"},
      // Same-name jumps go round the display order.
      {"same name forward", "/w/a", " ", "/v/a"},
      {"same name forward by * v ctrl-v", "/w/a/x", "*", "/w/bb/x"},
      {"same name forward twice", "/w/a/x", "v<ctrl-v>", "/w/a/x"},
      {"same name backward", "/w/bb/x", "#", "/w/a/x"},
      {"same name backward by p ctrl-p", "/v/a", "p<ctrl-p>", "/v/a"},
      {"same name backward by backspace", "/w/bb/x", "<bs>", "/w/a/x"},
      {"same name backward by ctrl-h", "/w/a", "<ctrl-h>", "/v/a"},
      {"no other node of the name", "/w/b", " ", "/w/b"},
      // Searching: each character moves on from the cursor to the next node that fits.
      {"search forward", "/w/a", "/x", "/w/a/x"},
      {"search grows", "/w/a", "/b", "/w/b"},
      {"search grows to the next fit", "/w/a", "/bb", "/w/bb"},
      {"backspace keeps the cursor", "/w/a", "/bb<bs>", "/w/bb"},
      {"repeat after leaving search", "/w/a", "/bb<bs><esc>n", "/w/b"},
      {"repeat with ctrl-n in search", "/w/a", "/x<ctrl-n>", "/w/bb/x"},
      {"search wraps round", "/w/bb", "/a", "/v/a"},
      {"search backward", "/w/a", "?x", "/w/bb/x"},
      {"search backward repeats backward", "/w/a", "?x<esc>n", "/w/a/x"},
      {"search for no fit stays", "/w/a", "/zzz", "/w/a"},
      {"slash in the text is a level", "/w/a", "/a/", "/w/a/x"},
      {"level and name", "/v", "/a/y", "/w/a/y"},
      {"wildcards", "/", "/*b", "/w/b"},
      {"case is ignored", "/", "/BB", "/w/bb"},
      {"letters are text in search", "/w/a", "/qjkg", "/w/a"},
      {"question mark is text in search", "/w/a", "/b?", "/w/bb"},
      {"space is text in search", "/w/a", "/ ", "/w/a"},
      {"arrows act in search", "/w/a", "/x<left><down>", "/w/b"},
      {"control keys act in search", "/w/a", "/<ctrl-g>", "/w/bb/x"},
      {"repeat with nothing stored", "/w/a", "n<ctrl-n>", "/w/a"},
      {"direction only searches nothing", "/w/a", "/<ctrl-n>", "/w/a"},
      {"deleting the direction ends search", "/w/a", "/<del>j", "/w/b"},
      {"ctrl-h ends search too", "/w/a", "/<ctrl-h>j", "/w/b"},
      {"each abort key leaves search", "/w/a", "/<ctrl-c>j/<ctrl-q>j", "/w/bb"},
      {"ctrl-x and ctrl-] leave search", "/w/a", "/<ctrl-x>j/<ctrl-]>j", "/w/bb"},
      {"a new search starts empty", "/w/a", "/x<esc>/b", "/w/b"},
      {"line feed is no command", "/w/a", "<lf>", "/w/a"},
      // Folding: the last node shows what is hidden.
      {"fold node", "/w", "-G", "/w"},
      {"unfold node", "/w", "-+G", "/w/bb/x"},
      {"unfold by =", "/w/bb", "-=G", "/w/bb/x"},
      {"right unfolds", "/w/a", "-lG", "/w/bb/x"},
      {"fold current level", "/w/a", "cG", "/w/bb"},
      {"fold subdir level", "/w", "CG", "/w/bb"},
      {"fold current and sub levels", "/w/a", "wG", "/w/bb"},
      {"fold the levels below the root", "/w", "wG", "/w"},
      {"unfold current and sub levels", "/w/a", "wyG", "/w/bb/x"},
      {"unfold by ctrl-y", "/w", "w<ctrl-y>G", "/w/bb/x"},
      {"unfold all", "/w/a", "w1r<ctrl-g>", "/w/bb/x"},
      {"unfold all by ctrl-r", "/w/a", "w1<ctrl-r>G", "/w/bb/x"},
      // Zooming: the view's root and last node.
      {"zoom in", "/w/a", "z1", "/w/a"},
      {"zoom in by i and tab", "/w", "il<tab>G", "/w/a/y"},
      {"zoom out", "/w/a", "zZ1", "/"},
      {"zoom out by o and ctrl-o", "/w", "ilio<ctrl-o>1", "/"},
      {"zoom out with no zoom", "/w/a", "Z", "/w/a"},
      // Pages on a tree of five rows and a page of 22 stay within the rows.
      {"page forward", "/", "f", "/w/bb"},
      {"page keys", "/", "<pgdn><pgup>", "/"},
      {"ctrl-f and ctrl-b", "/w/a/y", "<ctrl-b>", "/"},
      {"half pages", "/", "d<ctrl-u><ctrl-d>u", "/"},
      // Keys that do nothing.
      {"unknown keys", "/w/a", "xQ!<f1>", "/w/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.keys);
    SmallTree fresh{{"/w/a/x", "/w/bb/x", "/v/a", "/w/a/y", "/w/b"}};
    BrowserState s = startBrowser(fresh.root, c.from, false, true, {25, 80}, true);
    press(s, c.keys);
    EXPECT_EQ(at(s), c.to);
    EXPECT_FALSE(s.done);
  }
}

TEST_F(Browser, SearchText) {
  BrowserState s = start("/w/a");
  press(s, "/bb");
  EXPECT_TRUE(s.searchMode);
  EXPECT_EQ(s.searchString, "/bb");
  press(s, "<bs><esc>");
  EXPECT_FALSE(s.searchMode);
  EXPECT_EQ(s.searchString, "/b");  // kept for "n"
  press(s, "?x");
  EXPECT_EQ(s.searchString, "?x");
  // At most 254 characters of text; the rest are dropped.
  press(s, std::string(300, '*'));
  EXPECT_EQ(s.searchString.size(), 255u);
  press(s, "<del>");
  EXPECT_EQ(s.searchString.size(), 254u);
  // Backspace in NAVIGATE mode shortens the stored text too.
  press(s, "<esc><bs>");
  EXPECT_EQ(s.searchString.size(), 253u);
  EXPECT_FALSE(s.searchMode);
}

TEST_F(Browser, EndingTheBrowser) {
  struct Case {
    const char* what;
    std::string keys;
    bool chosen;
    const char* result;
  } cases[] = {
      {"enter", "<enter>", true, "/w/a"},
      {"keypad enter", "j<kpenter>", true, "/w/b"},
      {"enter in search mode", "/bb<enter>", true, "/w/bb"},
      {"enter on the root", "1<enter>", true, "/"},
      {"enter while zoomed", "zl<enter>", true, "/w/a/x"},
      {"enter zoomed twice", "hzlzlj<enter>", true, "/w/a/y"},
      {"enter on the zoomed root", "hzlz<enter>", true, "/w/a"},
      {"zoom in and out", "zZj<enter>", true, "/w/b"},
      {"q aborts", "q", false, ""},
      {"escape aborts", "<esc>", false, ""},
      {"ctrl-c aborts", "<ctrl-c>", false, ""},
      {"ctrl-q aborts", "<ctrl-q>", false, ""},
      {"ctrl-x aborts", "<ctrl-x>", false, ""},
      {"ctrl-] aborts", "<ctrl-]>", false, ""},
      {"second escape aborts", "/x<esc><esc>", false, ""},
      {"q is text in search", "/q", false, nullptr},
      {"deleting the direction makes q abort again", "/<del>q", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SmallTree fresh{{"/w/a/x", "/w/bb/x", "/v/a", "/w/a/y", "/w/b"}};
    BrowserState s = startBrowser(fresh.root, "/w/a", false, true, {25, 80}, true);
    press(s, c.keys);
    EXPECT_EQ(s.done, c.result != nullptr);
    EXPECT_EQ(s.result.has_value(), c.chosen);
    if (c.chosen) {
      EXPECT_EQ(*s.result, c.result);
    }
  }
  // A terminal that goes away ends the browser without a result.
  BrowserState s = start("/w/a");
  browserKey(s, kKeyClosed, s.size);
  EXPECT_TRUE(s.done);
  EXPECT_FALSE(s.result.has_value());
}

TEST(BrowserDrives, ResultWithAndWithoutDriveLetters) {
  struct Case {
    const char* what;
    bool useHome;
    const char* here;
    std::string keys;
    const char* result;
  } cases[] = {
      {"drive letters in use", true, "c:/src", "<enter>", "c:/src"},
      {"no drive letters", false, "c:/src", "<enter>", "/c:/src"},
      {"a drive itself", true, "d:", "<enter>", "d:/"},
      {"the root", true, "c:/src/lib", "1<enter>", "/"},
      {"zoomed", true, "c:/src", "zl<enter>", "c:/src/app"},
      {"zoomed into a drive", true, "c:", "zlzlj<enter>", "c:/src/lib"},
      {"zoomed without drive letters", false, "c:", "zlzlj<enter>", "/c:/src/lib"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SmallTree t{{"c:/src/lib", "c:/src/app", "d:/z"}};
    BrowserState s = startBrowser(t.root, c.here, c.useHome, true, {25, 80}, true);
    press(s, c.keys);
    ASSERT_TRUE(s.result.has_value());
    EXPECT_EQ(*s.result, c.result);
  }
}

TEST(BrowserPages, PagesLandOnTheLeftmostNodeOfTheRow) {
  std::vector<std::string> paths;
  for (int i = 1; i <= 40; ++i)
    paths.push_back("/p/" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  struct Case {
    const char* from;
    std::string keys;
    const char* to;
  } cases[] = {
      {"/p/01", "f", "/p/08"},  // a page of 7 rows
      {"/p/01", "d", "/p/04"},  // half a page: 3 rows
      {"/p/20", "b", "/p/13"},  //
      {"/p/20", "u", "/p/17"},  //
      {"/p/36", "f", "/p/40"},  // held to the last row
      {"/p/03", "b", "/"},      // held to row 0
      {"/p/36", "<ctrl-d>d", "/p/40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + c.keys);
    SmallTree t{paths};
    BrowserState s = startBrowser(t.root, c.from, false, true, {10, 80}, true);
    press(s, c.keys);
    EXPECT_EQ(dirnodePath(s.currentNode), c.to);
  }
}

TEST_F(Browser, Screen) {
  FakeScreen screen(12, 40);
  std::string why;
  auto terminal = screen.opener()(why);
  BrowserState s = start("/w/a", screen.size());
  redrawTree(s, *terminal);
  terminal->show();
  EXPECT_EQ(screen.text(),
            " / -+- v --- a\n"
            "    `- w -+-<a>-+- x\n"
            "          |     `- y\n"
            "          |- b\n"
            "          `- bb --- x\n"
            "\n\n\n\n" +
                std::string(40, '-') +
                "\n"
                "/w/a\n"
                "/ = search forward,  ? = search backward\n");
  EXPECT_EQ(screen.standout(1), "............###");
  EXPECT_EQ(screen.badWrites(), 0);

  press(s, "?bb");
  redrawTree(s, *terminal);
  terminal->show();
  EXPECT_EQ(screen.row(4), "          `-<bb>--- x");
  EXPECT_EQ(screen.row(10), "/w/bb");
  EXPECT_EQ(screen.row(11), "Search: ?bb");
  EXPECT_EQ(screen.cursorRow(), 11);
  EXPECT_EQ(screen.cursorColumn(), 11);

  // Folded: the connector before the node ends in "+".
  press(s, "<esc>-");
  redrawTree(s, *terminal);
  terminal->show();
  EXPECT_EQ(screen.row(4), "          `+<bb>");
  EXPECT_EQ(screen.row(11), "/ = search forward,  ? = search backward");
}

TEST(BrowserScreen, CurrentRowStaysInTheMiddle) {
  std::vector<std::string> paths;
  for (int i = 10; i < 60; ++i) paths.push_back("/p/" + std::to_string(i));
  SmallTree t{paths};
  FakeScreen screen(13, 30);  // a tree area of 10 rows
  std::string why;
  auto terminal = screen.opener()(why);
  BrowserState s = startBrowser(t.root, "/p/30", false, true, screen.size(), true);
  redrawTree(s, *terminal);
  terminal->show();
  // Row 20 (p/30) at line 5, rows 15..24 shown.
  EXPECT_EQ(screen.row(0), "          |- 25");
  EXPECT_EQ(screen.row(5), "          |-<30>");
  EXPECT_EQ(screen.row(9), "          |- 34");
  // Near the end the lower lines stay empty.
  press(s, "G");
  redrawTree(s, *terminal);
  terminal->show();
  EXPECT_EQ(screen.row(5), "          `-<59>");
  EXPECT_EQ(screen.row(6), "");
  EXPECT_EQ(screen.row(10), "------------------------------");
}

TEST(BrowserScreen, RowsScrollSidewaysToFollowTheCursor) {
  // Columns: top 6, the long name 14, leaf 49, more 58.
  const std::string longName(30, 'n');
  SmallTree t{{"/top/" + longName + "/leaf/more", "/top/short"}};
  FakeScreen screen(25, 40);
  std::string why;
  auto terminal = screen.opener()(why);
  BrowserState s = startBrowser(t.root, "/top", false, true, screen.size(), true);
  EXPECT_EQ(s.horizontalOffset, 0);
  // The name of "more" and 10 columns after it: 58 + 4 + 10 - 40.
  press(s, "e");
  EXPECT_EQ(s.horizontalOffset, 32);
  redrawTree(s, *terminal);
  terminal->show();
  EXPECT_EQ(screen.row(0), std::string(13, 'n') + " --- leaf ---<more>");
  EXPECT_EQ(screen.standout(0), std::string(26, '.') + "######");
  // "leaf" is in view with 10 columns on either side: the view stays.
  press(s, "h");
  EXPECT_EQ(s.horizontalOffset, 32);
  // Fewer than 10 columns left of the long name: the least scroll that shows it and 10 more.
  press(s, "h");
  EXPECT_EQ(s.horizontalOffset, 14);
  press(s, "h");
  EXPECT_EQ(s.horizontalOffset, 0);
  redrawTree(s, *terminal);
  terminal->show();
  EXPECT_EQ(screen.row(0).substr(0, 12), " / ---<top>-");
  // A wider screen shows it all.
  press(s, "e");
  browserKey(s, kKeyResize, {25, 80});
  EXPECT_EQ(s.horizontalOffset, 0);
}

TEST(BrowserScreen, NamesBeyondAscii) {
  SmallTree t{{"/u/日本/x", "/u/e\xcc\x81t\xc3\xa9", "/u/bad\xff",
               "/u/\x01"
               "ctl"}};
  FakeScreen screen(10, 40);
  std::string why;
  auto terminal = screen.opener()(why);
  BrowserState s = startBrowser(t.root, "/u/日本", false, true, screen.size(), true);
  redrawTree(s, *terminal);
  terminal->show();
  EXPECT_EQ(screen.text(),
            " / --- u -+- \\x01ctl\n"
            "          |- bad\\xff\n"
            "          |- e\xcc\x81t\xc3\xa9\n"
            "          `-<日本>--- x\n"
            "\n\n\n" +
                std::string(40, '-') +
                "\n"
                "/u/日本\n"
                "/ = search forward,  ? = search backward\n");
  EXPECT_EQ(screen.standout(3), "............######");
  EXPECT_EQ(screen.badWrites(), 0);

  // A terminal without UTF-8 gets escapes.
  FakeScreen plain(10, 40);
  plain.unicode = false;
  auto plainTerminal = plain.opener()(why);
  s.unicode = false;
  redrawTree(s, *plainTerminal);
  plainTerminal->show();
  // (The escapes are wider than the name, so the row is cut sooner.)
  EXPECT_EQ(plain.row(3), "          `-<\\xe6\\x97\\xa5\\xe6\\x9c\\xac>--");
  EXPECT_EQ(plain.row(8), "/u/\\xe6\\x97\\xa5\\xe6\\x9c\\xac");
  EXPECT_EQ(plain.badWrites(), 0);
}

TEST_F(Browser, HelpPages) {
  FakeScreen screen(25, 80);
  std::string why;
  auto terminal = screen.opener()(why);
  BrowserState s = start("/w/a", screen.size());
  auto show = [&](const std::string& keys) {
    press(s, keys);
    redrawTree(s, *terminal);
    terminal->show();
  };
  show(":");
  EXPECT_EQ(screen.row(0), "NAVIGATE MODE:");
  EXPECT_EQ(screen.row(5), "* or v or <Space> go forward to dir with same name.");
  EXPECT_EQ(screen.row(20), "Press any key.");
  EXPECT_EQ(screen.row(21), "");
  EXPECT_EQ(screen.row(22), std::string(80, '-'));
  EXPECT_EQ(screen.row(23), "/w/a");
  // Each key turns a page and does nothing else.
  show("q");
  EXPECT_EQ(screen.row(0), "SEARCH MODE with wildcard and subdir support:");
  EXPECT_EQ(screen.row(16), "<Enter>           Select directory.");
  EXPECT_EQ(screen.row(17), "");
  EXPECT_EQ(screen.row(18), "Press any key.");
  show("j");
  EXPECT_EQ(screen.row(0), "ZOOMING:");
  EXPECT_EQ(screen.row(7), "r or CTRL-r       uncondense: unfold all directories.");
  EXPECT_EQ(screen.row(11), "Press any key.");
  show("<enter>");
  EXPECT_EQ(screen.row(1), "    `- w -+-<a>-+- x");
  EXPECT_FALSE(s.done);
  EXPECT_EQ(at(s), "/w/a");
  // F1 opens it too; "/" does not in SEARCH mode.
  show("<f1>");
  EXPECT_EQ(screen.row(0), "NAVIGATE MODE:");
  show("abc/:");
  EXPECT_EQ(screen.row(24), "Search: /:");

  // A tree area of 20 lines has no room for the help: one page says so.
  FakeScreen low(23, 80);
  auto lowTerminal = low.opener()(why);
  BrowserState l = start("/w/a", low.size());
  press(l, ":");
  redrawTree(l, *lowTerminal);
  lowTerminal->show();
  EXPECT_EQ(low.row(0), "Screenheight must be > 20 for help");
  EXPECT_EQ(low.row(1), "");
  press(l, "x");
  EXPECT_EQ(l.helpPage, 0);
  EXPECT_EQ(at(l), "/w/a");
}

TEST_F(Browser, Resize) {
  FakeScreen screen(25, 80);
  std::string why;
  auto terminal = screen.opener()(why);
  BrowserState s = start("/w/a", screen.size());
  browserKey(s, kKeyResize, {3, 80});
  EXPECT_TRUE(s.tooSmall);
  // Nothing is done blind.
  press(s, "q<enter>");
  EXPECT_FALSE(s.done);
  FakeScreen small(3, 80);
  auto smallTerminal = small.opener()(why);
  redrawTree(s, *smallTerminal);
  smallTerminal->show();
  EXPECT_EQ(small.text(), "Screen too small.\n\n\n");
  browserKey(s, kKeyResize, {6, 20});
  EXPECT_FALSE(s.tooSmall);
  EXPECT_EQ(s.h, 3);
  FakeScreen narrow(6, 20);
  auto narrowTerminal = narrow.opener()(why);
  redrawTree(s, *narrowTerminal);
  narrowTerminal->show();
  EXPECT_EQ(narrow.text(),
            "-+- v --- a\n"  // scrolled by 3: "a" ends at column 14, 10 more are shown
            " `- w -+-<a>-+- x\n"
            "       |     `- y\n" +
                std::string(20, '-') +
                "\n"
                "/w/a\n"
                "/ = search forward,\n");
  // Pages are as high as the new tree area.
  press(s, "1f");
  EXPECT_EQ(at(s), "/w/b");
}

// The searches, same-name jumps and moves by depth run through a list of the visible nodes; on
// random trees, after random folds and zooms, they reach the nodes the tree walks reach.
TEST(BrowserWalks, AgreeWithTheTreeWalks) {
  const char* names[] = {"a", "ab", "A", "b", "*", "a?", "[a]", "\\", "ba"};
  const char* texts[] = {"a", "A", "b", "*a", "a/", "/b", "?", "\\*", "[b]", "zz"};
  const char* changes[] = {"-", "+", "c", "C", "w", "y", "r", "z", "Z", "l"};
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> paths;
    for (int i = 0, n = 1 + static_cast<int>(rng() % 30); i < n; ++i) {
      std::string p;
      for (int d = 0, depth = 1 + static_cast<int>(rng() % 4); d < depth; ++d)
        p += std::string("/") + names[rng() % std::size(names)];
      paths.push_back(p);
    }
    SmallTree t(paths);
    BrowserState s = startBrowser(t.root, "", false, round % 2 == 0, {25, 80}, true);
    for (int step = 0; step < 8; ++step) {
      // Somewhere in the view, then a change of folds or zoom.
      const int moves = static_cast<int>(rng() % 6);
      for (int i = 0; i < moves; ++i) browserKey(s, "jlkh"[rng() % 4], s.size);
      browserKey(s, changes[rng() % std::size(changes)][0], s.size);
      // The list kept in step is the list made afresh.
      if (!s.visible.empty()) {
        const std::vector<VisibleNode> kept = s.visible;
        s.visible.clear();
        const auto& fresh = visibleNodes(s);
        ASSERT_EQ(kept.size(), fresh.size());
        for (size_t i = 0; i < kept.size(); ++i) {
          ASSERT_EQ(kept[i].node, fresh[i].node) << i;
          ASSERT_EQ(kept[i].depth, fresh[i].depth) << i;
        }
      }
      for (dirnode* n = rootOfView(s.currentNode);; n = nextVisible(n)) {
        auto check = [&](const std::string& keys, dirnode* expected) {
          s.currentNode = n;
          for (char k : keys) browserKey(s, static_cast<unsigned char>(k), s.size);
          ASSERT_EQ(s.currentNode, expected) << keys << " from " << dirnodePath(n);
        };
        s.currentNode = n;
        browserKey(s, kKeyDown, s.size);
        ASSERT_EQ(s.currentNode, moveDown(n)) << dirnodePath(n);
        s.currentNode = n;
        browserKey(s, kKeyUp, s.size);
        ASSERT_EQ(s.currentNode, moveUp(n)) << dirnodePath(n);
        check("v", sameNameForward(n, s.ignoreCase));
        check("p", sameNameBackward(n, s.ignoreCase));
        for (const char* text : texts) {
          s.searchString = std::string("/") + text;
          check("n", searchForward(text, n, s.ignoreCase));
          s.searchString = std::string("?") + text;
          check("n", searchBackward(text, n, s.ignoreCase));
        }
        if (nextVisible(n) == n) break;
      }
    }
  }
}

// The whole run on a fake terminal: the screen given back, the line feed after it, and what
// is said when there is no screen.
TEST(BrowseTree, RunsOnTheTerminal) {
  SmallTree t{{"/w/a/x", "/w/b"}};
  auto run = [&t](const TerminalOpener& open) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto result = browseTree(t.root, false, true, open);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    return std::make_tuple(result, out, err);
  };
  FakeScreen chosen(25, 80);
  chosen.type("1/b\r");
  auto [result, out, err] = run(chosen.opener());
  EXPECT_EQ(result, std::optional<std::string>("/w/b"));
  EXPECT_EQ(out, "\n");
  EXPECT_EQ(err, "");
  EXPECT_FALSE(chosen.isOpen());

  FakeScreen aborted(25, 80);
  aborted.keys({kKeyDown, kCtrlC});
  std::tie(result, out, err) = run(aborted.opener());
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(out, "\n");
  EXPECT_FALSE(aborted.isOpen());

  FakeScreen none(25, 80);
  std::tie(result, out, err) = run(none.opener("standard input is not a terminal"));
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "Kel: cannot start the full screen: standard input is not a terminal.\n");

  FakeScreen low(3, 80);
  std::tie(result, out, err) = run(low.opener());
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(err, "Kel: error creating scroll window.\n");
  EXPECT_FALSE(low.isOpen());

  EXPECT_FALSE(browseTree(nullptr, false, true, chosen.opener()).has_value());
  EXPECT_EQ(chosen.timesOpened(), 1);
}

}  // namespace
}  // namespace kel
