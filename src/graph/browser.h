// The interactive tree browser: the laid-out tree around the current directory, walked, searched,
// folded and zoomed with single keys, above a three-line status area. Enter gives the path of the
// node under the cursor, in the unzoomed tree; the abort keys give nothing.
//
// Two modes: NAVIGATE, where every key is a command, and SEARCH (entered with "/" or "?"), where
// printable keys extend a search text and the cursor jumps, as the text grows, to the next node
// that fits it. The keys of the arrows, the control keys and Enter act in both modes.
//
// The screen follows the shape written down in core/terminal.h: BrowserState, browserKey and
// redrawTree. browseTree runs them on a terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/terminal.h"
#include "graph/dirnode.h"
#include "graph/treeorder.h"

namespace kel {

// Room for the search text: the direction byte and at most 254 characters.
inline constexpr size_t kSearchStringMax = 255;
// A tree area of this many lines or fewer has no room for the help.
inline constexpr int kHelpMinHeight = 20;

struct BrowserState {
  dirnode* currentNode = nullptr;  // the cursor; never null while the browser runs
  bool searchMode = false;         // SEARCH mode; NAVIGATE when false
  // "/" (forward) or "?" (backward) and the search text; kept when SEARCH mode ends, for "n".
  std::string searchString;
  bool ignoreCase = true;
  bool useHome = false;  // the tree's paths carry drive letters
  bool unicode = true;   // the terminal shows UTF-8

  int lastRow = 0;  // row of the view's last node
  // The zoom entries, one child per zoom-in still in force, and the memory they live in.
  std::unique_ptr<dirtree> zoomMemory;
  dirnode* zoomStack = nullptr;

  ScreenSize size;           // the screen
  int h = 0;                 // page height: the lines of the tree area
  bool tooSmall = false;     // no line left for the tree
  int horizontalOffset = 0;  // first column of the rows shown

  // Every node of the whole tree, for the walks over a whole view.
  TreeOrder order;
  // The visible nodes of the view in display order: made when a search or a move by depth first
  // needs them, kept in step with a fold, an unfold or a zoom-in of the cursor alone, dropped on
  // the other changes of what is visible. Empty while not made. Depths are counted from the top
  // of the tree the list was made from (the whole tree, or the view when there is no order).
  std::vector<VisibleNode> visible;

  int helpPage = 0;  // 1..3 while a help page is shown
  bool done = false;
  std::optional<std::string> result;  // the path chosen with Enter
};

// The state for the laid-out tree that holds `tree` (not null) on a screen of `size`: the cursor on
// the deepest node on the way to `here` (the current directory in stored form), NAVIGATE mode.
BrowserState startBrowser(dirnode* tree, std::string_view here, bool useHome, bool ignoreCase,
                          ScreenSize size, bool unicode);

// The visible nodes of the view in display order (s.visible), made when they are not.
const std::vector<VisibleNode>& visibleNodes(BrowserState& s);

// Acts on one key as the mode says, then on a printable key in SEARCH mode extends the search
// text. kKeyResize takes the new size; kKeyClosed ends the browser without a result.
void browserKey(BrowserState& s, int key, ScreenSize size);

// Draws the whole screen from the state.
void redrawTree(const BrowserState& s, Terminal& t);

// Draws help page `page` (1..3) into the tree area of `height` lines, or, when that is 20 lines
// or fewer, the one line that says there is no room.
void showTreeHelp(int page, int height, Terminal& t);

// The full path of the cursor's node in the unzoomed tree, cleaned: the names of the zoom entries,
// then the node's path in the view.
std::string composedPath(const BrowserState& s);

// Runs the browser over the laid-out tree that holds `tree`, starting at the current directory, on
// the terminal `open` gives. Returns the path chosen with Enter (with drive letters in use,
// "c:/src" rather than "/c:/src"), or nothing when the user aborted, `tree` is null, or the screen
// cannot be used (then said on standard error). The tree's folds and links stay as the user left
// them. A run that had the screen writes one line feed on standard output afterwards.
std::optional<std::string> browseTree(dirnode* tree, bool useHome, bool ignoreCase,
                                      const TerminalOpener& open = openTerminal);

}  // namespace kel
