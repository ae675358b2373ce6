/*
 * Implements the full-screen chooser. startChooser copies the sorted list, or the stack's entries
 * in display order, into a ChooserState. chooserKey changes that state one key at a time,
 * drawChooser paints it, and chooseFullScreen opens the terminal, runs both through runScreen and
 * turns the ended state into a list position or a stack slot. Pages are aligned to the end of the
 * list, so only the first page can hold fewer than P entries; such a page is drawn at the bottom,
 * next to the prompt. A choice is a page-relative letter or up to two typed digits.
 */
#include "choose/fullscreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/glyphs.h"

namespace kel {

namespace {

// These rows are offsets from P: the list fills rows 0..P-1, row P stays empty, the header is on
// P+1 and the prompt on P+2.
constexpr int kHeaderRow = 1;  // rows of the prompt area
constexpr int kPromptRow = 2;
// kPrompt is 38 characters long, so the hint starts right after it and the typed digits one column
// later.
constexpr int kHintColumn = 38;
constexpr int kDigitColumn = 39;
constexpr const char* kPrompt = "Please choose one (<Enter> to abort): ";

// Help rows; row 10 stays empty.
constexpr const char* kHelp[] = {
    "w or <Up>         Page Up.",
    "x or <Down>       Page Down.",
    ", or <Left>       Scroll 1 left.",
    ". or <Right>      Scroll 1 right.",
    "< or [            Scroll 10 left.",
    "> or ]            Scroll 10 right.",
    "CTRL-a or <HOME>  Scroll to beginning.",
    "CTRL-e or <END>   Scroll to end.",
    "CTRL-c or <Esc>   Abort.",
    "<Enter>           Abort.",
    "",
    "Type w or x to quit help.",
};
// Pages of this height or less have no room for the help.
constexpr int kHelpMinPage = 16;

// Three rows go to the prompt area: 50 lines give 22 rows with letters and 47 with numbers.
int pageHeight(int lines, bool useNumbers) {
  return std::min(lines - 3, useNumbers ? kNumberPageCap : kLetterPageCap);
}

bool fits(ScreenSize size) { return size.lines > 3 && size.columns > 0; }

// Row of the list area for entry `first` when the page ends at `last`: a short first page sits
// at the bottom, next to the prompt.
int topRowFor(int last, int P) { return last < P - 1 ? P - 1 - last : 0; }

void pageUp(ChooserState& s) {
  if (s.last > s.P - 1) {
    s.last -= s.P;
    s.first = std::max(s.first - s.P, 0);
  }
  s.topRow = topRowFor(s.last, s.P);
}

// Because pages end at N-1-k*P, adding P never passes N-1, and a full page starts at row 0.
void pageDown(ChooserState& s) {
  if (s.last < s.N - 1) {
    s.last += s.P;
    s.first = s.last - s.P + 1;
    s.topRow = 0;
  }
}

// Shows the page that holds display position `entry` with pages of height P, counted from the
// end of the list.
void showPageOf(ChooserState& s, int entry) {
  // With N 30, P 22 and entry 5, (29-5)/22 is one page from the end, so last is 7 and first is 0.
  // The max puts an entry past the end on the last page.
  const int fromEnd = std::max(s.N - 1 - entry, 0) / s.P;
  s.last = s.N - 1 - fromEnd * s.P;
  s.first = std::max(0, s.last - s.P + 1);
  s.topRow = topRowFor(s.last, s.P);
}

void resize(ChooserState& s, ScreenSize size) {
  s.columns = size.columns;
  s.tooSmall = !fits(size);
  // A screen that is too small leaves P and the page as they were.
  if (s.tooSmall) return;
  const int P = pageHeight(size.lines, s.useNumbers);
  if (P == s.P) return;
  s.P = P;
  // The page holding the old last entry is shown again at the new height.
  showPageOf(s, s.last);
}

void addDigit(ChooserState& s, int key) {
  s.digits += static_cast<char>(key);
  const int d = key - '0';
  const int rows = s.last - s.first + 1;
  // The number ends once no further digit could name a row: one digit on a page of at most 9 rows,
  // always after two digits, or a first digit of 2 or more when d0 already exceeds the rows, e.g.
  // '2' on a 15-row page. Otherwise a second digit or Enter ends it.
  if (rows <= 9 || s.digits.size() == 2 || (d >= 2 && rows < 10 * d)) s.done = true;
}

// Writes `text` at (row, col), cut at column `end`.
void putCut(Terminal& t, int row, int col, std::string_view text, int end) {
  // Without this check a negative length, cast to size_t, would let the whole text through uncut.
  if (col >= end) return;
  t.put(row, col, text.substr(0, static_cast<size_t>(end - col)));
}

void drawEntry(const ChooserState& s, Terminal& t, int i) {
  const int row = s.topRow + (i - s.first);
  const int label = (i - s.first) % s.P;
  char buf[16];
  if (s.useNumbers) {
    std::snprintf(buf, sizeof buf, "%2d ", label + 1);
  } else {
    std::snprintf(buf, sizeof buf, "%c ", 'a' + label);
  }
  t.put(row, 0, buf);
  const text* path = s.entries[static_cast<size_t>(i)];
  if (path == nullptr) return;
  // The last screen column stays empty.
  const int end = s.columns - 1;
  // Paths start after the three-column "%2d " label or the two-column letter label.
  int col = s.useNumbers ? 3 : 2;
  const int start = col;
  std::string shown;
  const std::vector<Glyph> glyphs = displayGlyphs(*path, s.unicode);
  for (size_t k = static_cast<size_t>(s.hscroll); k < glyphs.size(); ++k) {
    // hscroll counts glyphs; a glyph that would cross the last usable column ends the row, so a
    // wide glyph is never split.
    if (col + glyphs[k].width > end) break;
    shown += glyphs[k].text;
    col += glyphs[k].width;
  }
  if (!shown.empty()) t.put(row, start, shown);
  // The marker is drawn only when it fits with room to spare.
  if (i == s.markedEntry && col + 2 < end) t.put(row, col, " *");
}

}  // namespace

int maxLength(const nameset* list, bool unicode) {
  if (list == nullptr) {
    std::fputs("Kel: error in maxLength(), list == NULL\n", stderr);
    return 32;
  }
  int longest = 32;
  for (const auto& entry : list->array)
    if (entry) longest = std::max(longest, glyphCount(*entry, unicode));
  return longest;
}

int maxLengthStack(const KelStack* stack, bool unicode) {
  if (stack == nullptr) {
    std::fputs("Kel: error in maxLengthStack(), s == NULL\n", stderr);
    return 32;
  }
  int longest = 32;
  for (int i = 0; i < stack->size; ++i)
    if (const text* entry = getElementAtKelStackDir(i, stack))
      longest = std::max(longest, glyphCount(*entry, unicode));
  return longest;
}

ChooserState startChooser(nameset* list, KelStack* stack, bool perfect, bool useNumbers,
                          ScreenSize size, bool unicode) {
  ChooserState s;
  s.perfect = perfect;
  s.useNumbers = useNumbers;
  s.unicode = unicode;
  if (list != nullptr) {
    // Sorting here makes display positions equal to positions in the sorted list the caller
    // indexes.
    sortNameset(list);
    s.N = list->size;
    for (int i = 0; i < s.N; ++i) s.entries.push_back(getElementAtNamesetArray(i, list));
    s.maxLen = maxLength(list, unicode);
  } else {
    s.isList = false;
    s.N = stack->size;
    for (int k = 0; k < s.N; ++k) {
      const int slot = stackDisplaySlot(stack, k);
      s.entries.push_back(getElementAtKelStackDir(slot, stack));
      // markedEntry records which display position holds the current slot.
      if (slot == stack->current) s.markedEntry = k;
    }
    s.maxLen = maxLengthStack(stack, unicode);
  }
  s.P = pageHeight(size.lines, useNumbers);
  s.columns = size.columns;
  s.tooSmall = !fits(size);
  // Starts on the last page: N 30 and P 22 show entries 8..29 on rows 0..21.
  s.first = std::max(0, s.N - s.P);
  s.last = s.N - 1;
  s.topRow = topRowFor(s.last, s.P);
  return s;
}

void chooserKey(ChooserState& s, int key, ScreenSize size) {
  switch (key) {
    // 'w' and 'x' page, which is why letter labels stop at 'v'.
    case 'w':
    case kKeyUp:
    case kKeyPPage:
      pageUp(s);
      s.helpShown = false;
      return;
    case 'x':
    case kKeyDown:
    case kKeyNPage:
      pageDown(s);
      s.helpShown = false;
      return;
    case ',':
    case kKeyLeft:
      if (s.hscroll > 0) --s.hscroll;
      s.helpShown = false;
      return;
    case '.':
    case kKeyRight:
      if (s.hscroll < s.maxLen) ++s.hscroll;
      s.helpShown = false;
      return;
    case '<':
    case '[':
      s.hscroll = std::max(s.hscroll - 10, 0);
      s.helpShown = false;
      return;
    case '>':
    case ']':
      s.hscroll = std::min(s.hscroll + 10, s.maxLen);
      s.helpShown = false;
      return;
    case kCtrlA:
    case kKeyHome:
      s.hscroll = 0;
      s.helpShown = false;
      return;
    case kCtrlE:
    case kKeyEnd:
      // Scrolls so that the end of the longest path lands about mid-screen: maxLen 100 on 80
      // columns gives hscroll 60.
      s.hscroll = std::max(0, s.maxLen - s.columns / 2);
      s.helpShown = false;
      return;
    case kEscape:
    case kCtrlC:
    case kKeyClosed:
      // Clearing the digits makes chooserChoice return -1; Enter keeps them, so Enter after a
      // single digit confirms it.
      s.digits.clear();
      s.result = -1;
      s.done = true;
      return;
    case kEnter:
    case kKeyEnter:
      s.result = -1;
      s.done = true;
      return;
    case 8:
    case 127:
    case kKeyBackspace:
      if (!s.digits.empty()) s.digits.pop_back();
      return;
    case '?':
      s.helpShown = true;
      return;
    case kKeyResize:
      resize(s, size);
      return;
    default:
      break;
  }
  if (key >= '0' && key <= '9') {
    addDigit(s, key);
    return;
  }
  // key - 96 is the 1-based letter label. result is set for any key, but only a letter within the
  // page height ends the loop.
  s.result = s.first + (key - 96);
  if (key >= 'a' && key <= 'v' && key <= 'a' + s.P - 1) s.done = true;
}

void drawChooser(const ChooserState& s, Terminal& t) {
  t.clear();
  if (s.tooSmall) {
    t.put(0, 0, "Screen too small.");
    t.setCursor(-1, 0);
    return;
  }
  if (s.helpShown) {
    if (s.P <= kHelpMinPage) {
      t.put(0, 0, "Screenheight must be > 20 for help.");
    } else {
      int row = 0;
      for (const char* line : kHelp) t.put(row++, 0, line);
    }
  } else {
    for (int i = s.first; i <= s.last; ++i) drawEntry(s, t, i);
  }

  const int width = std::min(kPromptWidth, s.columns);
  const int header = s.P + kHeaderRow;
  const int prompt = s.P + kPromptRow;
  char buf[128];
  if (s.isList) {
    std::snprintf(buf, sizeof buf, "%smatch for %d directories.", s.perfect ? "Perfect " : "Wild ",
                  s.N);
    putCut(t, header, 0, buf, width);
  }
  // Pages are counted from the end: with N 30 and P 22, last 7 is page 1 and last 29 is page 2 of
  // 2.
  std::snprintf(buf, sizeof buf, "w=up x=down ?=help  Page %d/%d      ", s.last / s.P + 1,
                (s.N - 1) / s.P + 1);
  putCut(t, header, kHintColumn, buf, width);
  putCut(t, prompt, 0, kPrompt, width);
  putCut(t, prompt, kDigitColumn, s.digits, width);
  const int cursor = kDigitColumn + static_cast<int>(s.digits.size());
  // The cursor is clamped inside the prompt width.
  t.setCursor(prompt, std::min(cursor, width - 1));
}

int chooserChoice(const ChooserState& s) {
  if (s.digits.empty()) return s.result;
  // Digits count from the page's first entry: "3" with first 8 gives 11, the 1-based position of
  // the third row shown.
  return s.first + textToInt(s.digits.c_str());
}

int chooseFullScreen(nameset* list, KelStack* stack, bool perfect, bool useNumbers,
                     const TerminalOpener& open) {
  // A bad stack is rejected before any screen is opened.
  if (list == nullptr && (stack == nullptr || stack->size <= 0 || stack->size > stack->maxsize))
    return -1;

  std::unique_ptr<Terminal> terminal = openFullScreen(open);
  if (terminal == nullptr) return -2;
  const ScreenSize size = terminal->size();
  if (size.lines <= 3) {
    // The terminal is given back before the message, so the message is written to the normal
    // screen.
    terminal.reset();
    std::fputs("Kel: error: screen height must be > 3.\n", stderr);
    return -2;
  }
  if (size.columns < 1) {
    terminal.reset();
    std::fputs("Kel: error creating scroll window.\n", stderr);
    return -2;
  }

  ChooserState s = startChooser(list, stack, perfect, useNumbers, size, terminal->unicode());
  runScreen(*terminal, s, chooserKey, drawChooser);
  terminal.reset();
  std::fputc('\n', stdout);

  const int result = chooserChoice(s);
  if (list != nullptr) return result;
  // As on the console, the display position is mapped back to a slot and made current.
  if (result <= 0 || result > stack->size) return -1;
  stack->current = stackDisplaySlot(stack, result - 1);
  return stack->current;
}

}  // namespace kel
