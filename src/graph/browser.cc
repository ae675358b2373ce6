#include "graph/browser.h"

#include <algorithm>
#include <cstdio>

#include "core/glyphs.h"
#include "core/paths.h"
#include "graph/navigate.h"
#include "graph/tree.h"
#include "graph/treeline.h"

namespace kel {

namespace {

constexpr int ctrl(char letter) { return letter & 0x1F; }
constexpr int kDelete = 127;

constexpr const char* kNavigateHint = "/ = search forward,  ? = search backward,  : = help";

// The help pages, row by row; null leaves a row empty.
constexpr const char* kHelpPage1[] = {
    "NAVIGATE MODE:",
    "h or <Left>       go left.",
    "j or <Down>       go down.",
    "k or <Up>         go up.",
    "l or <Right>      go right.",
    "* or v or <Space> go forward to dir with same name.",
    "# or p or <BS>    go backward to dir with same name.",
    "^ or a            go to beginning of line.",
    "$ or e            go to end of line.",
    "1                 go to root dir.",
    "g or G            go to last dir.",
    "f                 go page forward.",
    "b                 go page backward.",
    "u                 go half page up.",
    "d                 go half page down.",
    "<Esc> or q        Abort.",
    "/                 Search forward.",
    "?                 Search backward.",
    "n                 Repeat latest / or ? search.",
    "<Enter>           Select directory.",
    "Press any key.",
};
constexpr const char* kHelpPage2[] = {
    "SEARCH MODE with wildcard and subdir support:",
    "<Left>            go left.",
    "<Down>            go down.",
    "<Up>              go up.",
    "<Right>           go right.",
    "CTRL-v            go forward to dir with same name.",
    "CTRL-p            go backward to dir with same name.",
    "CTRL-a            go to beginning of line.",
    "CTRL-e            go to end of line.",
    "CTRL-g            go to last dir.",
    "CTRL-f            go page forward.",
    "CTRL-b            go page backward.",
    "CTRL-u            go half page up.",
    "CTRL-d            go half page down.",
    "<Esc> or CTRL-x   Abort SEARCH MODE.",
    "CTRL-n            Repeat latest / or ? search.",
    "<Enter>           Select directory.",
    nullptr,
    "Press any key.",
};
constexpr const char* kHelpPage3[] = {
    "ZOOMING:",
    "z or i or CTRL-i  zoom in.",
    "Z or o or CTRL-o  zoom out.",
    "c                 condense: fold current level.",
    "C                 condense: fold subdir level.",
    "w                 condense: fold current and sub levels.",
    "y or CTRL-y       uncondense: unfold current and sub levels.",
    "r or CTRL-r       uncondense: unfold all directories.",
    "-                 fold directory.",
    "+ or =            unfold directory.",
    "l or <Right>      unfold and go right.",
    "Press any key.",
};
constexpr int kHelpPages = 3;

enum class Action {
  None,
  Left,
  Right,
  Up,
  Down,
  SameNameForward,
  SameNameBackward,
  SameNameBackwardAndDelete,
  Delete,
  BeginOfRow,
  EndOfRow,
  Root,
  Last,
  PageForward,
  PageBackward,
  HalfPageDown,
  HalfPageUp,
  StartSearch,
  Repeat,
  Abort,
  LeaveSearch,
  Select,
  Help,
  ZoomIn,
  ZoomOut,
  Fold,
  Unfold,
  FoldCurrentLevel,
  FoldSubdirLevel,
  FoldCurrentAndSubLevels,
  UnfoldCurrentAndSubLevels,
  UnfoldAll,
};

// What a key does in either mode.
Action actionInBothModes(int key) {
  switch (key) {
    case kKeyLeft:
      return Action::Left;
    case kKeyRight:
      return Action::Right;
    case kKeyUp:
      return Action::Up;
    case kKeyDown:
      return Action::Down;
    case ctrl('V'):
      return Action::SameNameForward;
    case ctrl('P'):
      return Action::SameNameBackward;
    case kDelete:
      return Action::Delete;
    case ctrl('A'):
    case kKeyHome:
      return Action::BeginOfRow;
    case ctrl('E'):
    case kKeyEnd:
      return Action::EndOfRow;
    case ctrl('G'):
      return Action::Last;
    case ctrl('F'):
    case kKeyNPage:
      return Action::PageForward;
    case ctrl('B'):
    case kKeyPPage:
      return Action::PageBackward;
    case ctrl('D'):
      return Action::HalfPageDown;
    case ctrl('U'):
      return Action::HalfPageUp;
    case ctrl('N'):
      return Action::Repeat;
    case kEnter:
    case kKeyEnter:
      return Action::Select;
    case ctrl('I'):
      return Action::ZoomIn;
    case ctrl('O'):
      return Action::ZoomOut;
    case ctrl('Y'):
      return Action::UnfoldCurrentAndSubLevels;
    case ctrl('R'):
      return Action::UnfoldAll;
    default:
      return Action::None;
  }
}

bool isAbortKey(int key) {
  return key == ctrl('C') || key == ctrl('Q') || key == ctrl('X') || key == kEscape ||
         key == ctrl(']');
}

Action actionInNavigateMode(int key) {
  if (isAbortKey(key)) return Action::Abort;
  switch (key) {
    case 'h':
    case ',':
      return Action::Left;
    case 'l':
    case '.':
      return Action::Right;
    case 'k':
      return Action::Up;
    case 'j':
      return Action::Down;
    case ' ':
    case '*':
    case 'v':
      return Action::SameNameForward;
    case '#':
    case 'p':
      return Action::SameNameBackward;
    case ctrl('H'):
    case kKeyBackspace:
      return Action::SameNameBackwardAndDelete;
    case '^':
    case 'a':
      return Action::BeginOfRow;
    case '$':
    case 'e':
      return Action::EndOfRow;
    case '1':
      return Action::Root;
    case 'g':
    case 'G':
      return Action::Last;
    case 'f':
      return Action::PageForward;
    case 'b':
      return Action::PageBackward;
    case 'd':
      return Action::HalfPageDown;
    case 'u':
      return Action::HalfPageUp;
    case '/':
    case '?':
      return Action::StartSearch;
    case 'n':
      return Action::Repeat;
    case 'q':
      return Action::Abort;
    case ':':
    case kKeyF1:
      return Action::Help;
    case 'z':
    case 'i':
      return Action::ZoomIn;
    case 'Z':
    case 'o':
      return Action::ZoomOut;
    case '-':
      return Action::Fold;
    case '+':
    case '=':
      return Action::Unfold;
    case 'c':
      return Action::FoldCurrentLevel;
    case 'C':
      return Action::FoldSubdirLevel;
    case 'w':
      return Action::FoldCurrentAndSubLevels;
    case 'y':
      return Action::UnfoldCurrentAndSubLevels;
    case 'r':
      return Action::UnfoldAll;
    default:
      return Action::None;
  }
}

Action actionFor(int key, bool searchMode) {
  const Action both = actionInBothModes(key);
  if (both != Action::None) return both;
  if (!searchMode) return actionInNavigateMode(key);
  if (key == ctrl('H') || key == kKeyBackspace) return Action::Delete;
  if (isAbortKey(key)) return Action::LeaveSearch;
  return Action::None;
}

// The searches, the same-name jumps and the moves by depth go through the visible nodes of the
// view in a list, which is far quicker to run through than the tree. Each gives the node that the
// walk of the same name in graph/navigate.h gives.
// Appends the visible subtree of `top`, top included at `depth`, in display order: along the
// order when it holds top, else along the links.
void appendVisible(BrowserState& s, std::vector<VisibleNode>& out, dirnode* top, int32_t depth) {
  if (s.order.appendVisible(top, out)) return;
  for (dirnode* n = top;;) {
    out.push_back(visibleNodeFor(n, depth));
    if (dirnodeIsExpanded(n)) {
      n = n->subdirs.front();
      ++depth;
      continue;
    }
    while (n != top && n->down == nullptr) {
      n = n->parent;
      --depth;
    }
    if (n == top) return;
    n = n->down;
  }
}

}  // namespace

const std::vector<VisibleNode>& visibleNodes(BrowserState& s) {
  if (s.visible.empty()) appendVisible(s, s.visible, dirnodeRoot(s.currentNode), 0);
  return s.visible;
}

namespace {

// Where the node stands in the list: display order is the order of rows, and on a row of
// columns.
std::optional<size_t> indexOf(const std::vector<VisibleNode>& visible, const dirnode* node) {
  auto before = [](const VisibleNode& e, const dirnode* n) {
    return e.node->y < n->y || (e.node->y == n->y && e.node->x < n->x);
  };
  auto it = std::lower_bound(visible.begin(), visible.end(), node, before);
  if (it == visible.end() || it->node != node) return std::nullopt;
  return static_cast<size_t>(it - visible.begin());
}

// The round of searchForward (searchBackward): from the node after (before) the cursor round the
// view, the cursor itself tried last.
dirnode* searchRound(BrowserState& s, const SearchPattern& pattern, bool forward) {
  const auto& visible = visibleNodes(s);
  const auto at = indexOf(visible, s.currentNode);
  if (!at) return nullptr;
  const size_t n = visible.size();
  auto fits = [&pattern, &s](const VisibleNode& e) {
    // A long name's length is not kept: the node itself tells it.
    const bool may = pattern.mayFitKey(e.key) &&
                     (e.length == kLongName || pattern.mayFit(e.first, e.length, s.ignoreCase));
    return may && pattern.fits(e.node, s.ignoreCase);
  };
  // The round in two straight runs, the cursor's own place last.
  if (forward) {
    for (size_t j = *at + 1; j < n; ++j)
      if (fits(visible[j])) return visible[j].node;
    for (size_t j = 0; j <= *at; ++j)
      if (fits(visible[j])) return visible[j].node;
  } else {
    for (size_t j = *at; j-- > 0;)
      if (fits(visible[j])) return visible[j].node;
    for (size_t j = n; j-- > *at;)
      if (fits(visible[j])) return visible[j].node;
  }
  return s.currentNode;
}

dirnode* searchFor(BrowserState& s, std::string_view text, bool forward) {
  dirnode* found = searchRound(s, SearchPattern(text, false), forward);
  if (found != nullptr) return found;
  return forward ? searchForward(text, s.currentNode, s.ignoreCase)
                 : searchBackward(text, s.currentNode, s.ignoreCase);
}

dirnode* sameName(BrowserState& s, bool forward) {
  dirnode* found = searchRound(s, sameNamePattern(s.currentNode), forward);
  if (found != nullptr) return found;
  return forward ? sameNameForward(s.currentNode, s.ignoreCase)
                 : sameNameBackward(s.currentNode, s.ignoreCase);
}

// moveDown (moveUp): the next (previous) sibling, else the nearest later (earlier) node of the
// same depth, else the next (previous) node.
dirnode* moveByDepth(BrowserState& s, bool forward) {
  dirnode* c = s.currentNode;
  if (dirnode* sibling = forward ? c->down : c->up) return sibling;
  const auto& visible = visibleNodes(s);
  const auto at = indexOf(visible, c);
  if (!at) return forward ? moveDown(c) : moveUp(c);
  const int32_t depth = visible[*at].depth;
  if (forward) {
    for (size_t j = *at + 1; j < visible.size(); ++j)
      if (visible[j].depth == depth) return visible[j].node;
    return nextVisible(c);
  }
  for (size_t j = *at; j-- > 0;)
    if (visible[j].depth == depth) return visible[j].node;
  return prevVisible(c);
}

// Searches with the stored text in the stored direction, when there is a text.
void search(BrowserState& s) {
  if (s.searchString.size() < 2) return;
  s.currentNode =
      searchFor(s, std::string_view(s.searchString).substr(1), s.searchString[0] == '/');
}

// Whether the action may change which nodes are visible, or where.
bool changesLayout(const BrowserState& s, Action action) {
  switch (action) {
    case Action::Right:
      return s.currentNode->fold == 1 && s.currentNode->size > 0;
    case Action::ZoomIn:
    case Action::ZoomOut:
    case Action::Fold:
    case Action::Unfold:
    case Action::FoldCurrentLevel:
    case Action::FoldSubdirLevel:
    case Action::FoldCurrentAndSubLevels:
    case Action::UnfoldCurrentAndSubLevels:
    case Action::UnfoldAll:
      return true;
    default:
      return false;
  }
}

// Takes the direction byte back (which ends SEARCH mode) or the last character of the text.
void deleteStep(BrowserState& s) {
  if (s.searchString.size() == 1) s.searchMode = false;
  if (s.searchString.size() > 1) s.searchString.pop_back();
}

// In SEARCH mode a printable key extends the text, and the cursor goes to the next node that
// fits the longer text.
void appendStep(BrowserState& s, int key) {
  if (!s.searchMode || key < 32 || key > 126 || s.searchString.size() >= kSearchStringMax) return;
  s.searchString.push_back(static_cast<char>(key));
  search(s);
}

// The path handed back: with drive letters in use, without the "/" in front of the drive.
std::string resultPath(std::string path, bool useHome) {
  if (useHome && path.size() > 1 && path[0] == '/' && hasDrivePrefix(path.substr(1)))
    path.erase(0, 1);
  kel_fixpath(path, path.size() + 2);
  return path;
}

// Scrolls the rows sideways only when the cursor's name, and 10 columns after it, would leave
// the screen, or fewer than 10 columns would show left of it; then by the least that shows both.
void followCursorSideways(BrowserState& s) {
  const dirnode* c = s.currentNode;
  const long long x = c->x;
  const long long need = x + shownWidth(c->name) + 10;
  if (need <= s.size.columns) {
    s.horizontalOffset = 0;
    return;
  }
  const long long d = need - s.size.columns;
  if (d > s.horizontalOffset || s.horizontalOffset > x - 10)
    s.horizontalOffset = static_cast<int>(std::min<long long>(d, INT32_MAX));
}

void takeSize(BrowserState& s, ScreenSize size) {
  s.size = size;
  s.tooSmall = size.lines <= 3 || size.columns < 1;
  s.h = std::max(size.lines - 3, 0);
}

// The list of visible nodes follows a fold, an unfold or a zoom-in of the cursor alone, each of
// which changes one run of it; any other change of layout drops it, to be made again when needed.
constexpr int kRowsToFollow = 50000;

struct ListEdit {
  enum class Kind { None, Fold, Unfold, ZoomIn } kind = Kind::None;
  dirnode* node = nullptr;
  size_t at = 0;  // where the node stands in the list
  int32_t depth = 0;
};

ListEdit planListEdit(BrowserState& s, Action action) {
  if (!changesLayout(s, action)) return {};
  dirnode* c = s.currentNode;
  using Kind = ListEdit::Kind;
  Kind kind = Kind::None;
  bool same = false;  // nothing changes
  if (action == Action::Fold) {
    same = !dirnodeIsExpanded(c);
    kind = Kind::Fold;
  } else if (action == Action::Unfold || action == Action::Right) {
    same = c->size == 0 || c->fold != 1;
    kind = Kind::Unfold;
  } else if (action == Action::ZoomIn) {
    same = c->parent == nullptr;
    kind = Kind::ZoomIn;
  }
  if (same) return {};
  if (kind != Kind::None && !s.visible.empty()) {
    // Found before the layout changes: the list is searched by row and column.
    if (auto at = indexOf(s.visible, c)) return {kind, c, *at, s.visible[*at].depth};
  }
  s.visible.clear();
  return {};
}

void applyListEdit(BrowserState& s, const ListEdit& e) {
  auto& v = s.visible;
  auto subtreeEnd = [&v, &e] {
    size_t j = e.at + 1;
    while (j < v.size() && v[j].depth > e.depth) ++j;
    return j;
  };
  switch (e.kind) {
    case ListEdit::Kind::None:
      return;
    case ListEdit::Kind::Fold:
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(e.at + 1),
              v.begin() + static_cast<std::ptrdiff_t>(subtreeEnd()));
      return;
    case ListEdit::Kind::Unfold: {
      // A subtree of many rows is left for the next key that needs the list, so that no key pays
      // for both the layout and the list.
      dirnode* last = e.node;
      while (dirnodeIsExpanded(last)) last = last->subdirs.back();
      if (last->y - e.node->y > kRowsToFollow) {
        v.clear();
        return;
      }
      std::vector<VisibleNode> below;
      appendVisible(s, below, e.node, e.depth);
      v.insert(v.begin() + static_cast<std::ptrdiff_t>(e.at + 1), below.begin() + 1, below.end());
      return;
    }
    case ListEdit::Kind::ZoomIn: {
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(subtreeEnd()), v.end());
      v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(e.at));
      return;
    }
  }
}

void actOnTree(BrowserState& s, Action action) {
  dirnode*& c = s.currentNode;
  switch (action) {
    case Action::None:
      return;
    case Action::Left:
      c = moveLeft(c);
      return;
    case Action::Right:
      c = moveRight(c, s.lastRow, &s.order);
      return;
    case Action::Up:
      c = moveByDepth(s, false);
      return;
    case Action::Down:
      c = moveByDepth(s, true);
      return;
    case Action::SameNameForward:
      c = sameName(s, true);
      return;
    case Action::SameNameBackward:
      c = sameName(s, false);
      return;
    case Action::SameNameBackwardAndDelete:
      c = sameName(s, false);
      deleteStep(s);
      return;
    case Action::Delete:
      deleteStep(s);
      return;
    case Action::BeginOfRow:
      c = beginOfRow(c);
      return;
    case Action::EndOfRow:
      c = endOfRow(c);
      return;
    case Action::Root:
      c = rootOfView(c);
      return;
    case Action::Last:
      c = lastNode(c);
      return;
    case Action::PageForward:
      c = pageForward(c, s.h, s.lastRow);
      return;
    case Action::PageBackward:
      c = pageBackward(c, s.h);
      return;
    case Action::HalfPageDown:
      c = halfPageDown(c, s.h, s.lastRow);
      return;
    case Action::HalfPageUp:
      c = halfPageUp(c, s.h);
      return;
    case Action::StartSearch:
      s.searchMode = true;
      s.searchString.clear();
      return;
    case Action::Repeat:
      search(s);
      return;
    case Action::Abort:
      s.done = true;
      return;
    case Action::LeaveSearch:
      s.searchMode = false;
      return;
    case Action::Select:
      s.result = resultPath(composedPath(s), s.useHome);
      s.done = true;
      return;
    case Action::Help:
      s.helpPage = 1;
      return;
    case Action::ZoomIn:
      s.lastRow = zoomIn(c, s.zoomStack, *s.zoomMemory, &s.order);
      return;
    case Action::ZoomOut:
      s.lastRow = zoomOut(c, s.zoomStack, &s.order);
      return;
    case Action::Fold:
      s.lastRow = foldNode(c, &s.order);
      return;
    case Action::Unfold:
      s.lastRow = unfoldNode(c, &s.order);
      return;
    case Action::FoldCurrentLevel:
      s.lastRow = foldCurrentLevel(c, &s.order);
      return;
    case Action::FoldSubdirLevel:
      s.lastRow = foldSubdirLevel(c, &s.order);
      return;
    case Action::FoldCurrentAndSubLevels:
      s.lastRow = foldCurrentAndSubLevels(c, &s.order);
      return;
    case Action::UnfoldCurrentAndSubLevels:
      s.lastRow = unfoldCurrentAndSubLevels(c, &s.order);
      return;
    case Action::UnfoldAll:
      s.lastRow = unfoldAll(c, &s.order);
      return;
  }
}

void act(BrowserState& s, Action action) {
  const ListEdit edit = planListEdit(s, action);
  actOnTree(s, action);
  applyListEdit(s, edit);
}

// Columns that display-safe text takes.
int widthOf(std::string_view shown, bool unicode) {
  int width = 0;
  for (const Glyph& g : displayGlyphs(shown, unicode)) width += g.width;
  return width;
}

// Writes display-safe text from (row, col) on; returns the column after it. A terminal without
// UTF-8 gets every other byte escaped.
int putShown(Terminal& t, int row, int col, std::string_view shown, bool unicode,
             bool standout = false) {
  if (shown.empty()) return col;
  if (unicode) {
    t.put(row, col, shown, standout);
    return col + widthOf(shown, true);
  }
  const std::string ascii = displayText(shown, false);
  t.put(row, col, ascii, standout);
  return col + static_cast<int>(ascii.size());
}

void drawRows(const BrowserState& s, Terminal& t) {
  const int top = std::max(s.currentNode->y - s.h / 2, 0);
  for (int i = 0; i < s.h; ++i) {
    if (top > INT32_MAX - i) break;
    const TreeLine line =
        drawTreeLine(s.currentNode, top + i, s.currentNode, s.horizontalOffset, s.size.columns);
    const std::string_view text = line.text;
    const size_t begin = std::min(line.standoutBegin, text.size());
    const size_t end = std::clamp(line.standoutEnd, begin, text.size());
    int col = putShown(t, i, 0, text.substr(0, begin), s.unicode);
    col = putShown(t, i, col, text.substr(begin, end - begin), s.unicode, true);
    putShown(t, i, col, text.substr(end), s.unicode);
  }
}

void drawStatus(const BrowserState& s, Terminal& t) {
  const int columns = s.size.columns;
  t.put(s.h, 0, std::string(static_cast<size_t>(columns), '-'));
  // The path, cut so that the last column stays empty.
  std::string shown;
  int width = 0;
  for (const Glyph& g : displayGlyphs(composedPath(s), s.unicode)) {
    if (width + g.width > columns - 1) break;
    shown += g.text;
    width += g.width;
  }
  t.put(s.h + 1, 0, shown);
  const std::string last = s.searchMode ? "Search: " + s.searchString : kNavigateHint;
  t.put(s.h + 2, 0, last);
  t.setCursor(s.h + 2, std::min(static_cast<int>(last.size()), columns - 1));
}

}  // namespace

BrowserState startBrowser(dirnode* tree, std::string_view here, bool useHome, bool ignoreCase,
                          ScreenSize size, bool unicode) {
  BrowserState s;
  s.useHome = useHome;
  s.ignoreCase = ignoreCase;
  s.unicode = unicode;
  s.currentNode = findPathInTree(here, tree);
  s.order = TreeOrder(dirnodeRoot(tree));
  s.zoomMemory = std::make_unique<dirtree>();
  s.zoomStack = dirnodeNew(*s.zoomMemory, nullptr, nullptr, nullptr);
  const dirnode* last = lastVisible(s.currentNode);
  s.lastRow = last != nullptr ? last->y : 0;
  takeSize(s, size);
  followCursorSideways(s);
  // Made now, so that the first search does not wait for it.
  visibleNodes(s);
  return s;
}

void browserKey(BrowserState& s, int key, ScreenSize size) {
  if (key == kKeyClosed) {
    s.done = true;
    return;
  }
  if (key == kKeyResize) {
    takeSize(s, size);
  } else if (s.tooSmall) {
    // Nothing is acted on blind.
  } else if (s.helpPage > 0) {
    // A key ends the page; a screen too low for the help has one page only.
    s.helpPage = s.h <= kHelpMinHeight || s.helpPage == kHelpPages ? 0 : s.helpPage + 1;
  } else {
    act(s, actionFor(key, s.searchMode));
    appendStep(s, key);
  }
  followCursorSideways(s);
}

void showTreeHelp(int page, int height, Terminal& t) {
  if (height <= kHelpMinHeight) {
    t.put(0, 0, "Screenheight must be > 20 for help");
    return;
  }
  auto draw = [&t](const auto& lines) {
    int row = 0;
    for (const char* line : lines) {
      if (line != nullptr) t.put(row, 0, line);
      ++row;
    }
  };
  if (page == 1) draw(kHelpPage1);
  if (page == 2) draw(kHelpPage2);
  if (page == 3) draw(kHelpPage3);
}

void redrawTree(const BrowserState& s, Terminal& t) {
  t.clear();
  if (s.tooSmall) {
    t.put(0, 0, "Screen too small.");
    t.setCursor(-1, 0);
    return;
  }
  if (s.helpPage > 0)
    showTreeHelp(s.helpPage, s.h, t);
  else
    drawRows(s, t);
  drawStatus(s, t);
}

std::string composedPath(const BrowserState& s) {
  std::string path = zoomStackPath(s.zoomStack) + dirnodePath(s.currentNode);
  kel_fixpath(path, path.size() + 2);
  return path;
}

std::optional<std::string> browseTree(dirnode* tree, bool useHome, bool ignoreCase,
                                      const TerminalOpener& open) {
  if (tree == nullptr) return std::nullopt;
  const std::string here = currentPath(useHome);

  std::unique_ptr<Terminal> terminal = openFullScreen(open);
  if (terminal == nullptr) return std::nullopt;
  const ScreenSize size = terminal->size();
  if (size.lines <= 3 || size.columns < 1) {
    terminal.reset();
    std::fputs("Kel: error creating scroll window.\n", stderr);
    return std::nullopt;
  }

  BrowserState s = startBrowser(tree, here, useHome, ignoreCase, size, terminal->unicode());
  runScreen(*terminal, s, browserKey, redrawTree);
  terminal.reset();
  std::fputc('\n', stdout);
  return s.result;
}

}  // namespace kel
