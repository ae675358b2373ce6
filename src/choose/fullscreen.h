// The full-screen chooser: the candidates as a labelled list, one page at a time, above a
// three-line prompt; paging, sideways scrolling, and a choice by letter or typed number.
//
// The screen follows the shape written down in core/terminal.h: ChooserState, chooserKey and
// drawChooser. chooseFullScreen runs them on a terminal.
#pragma once

#include <string>
#include <vector>

#include "core/terminal.h"
#include "core/text.h"
#include "stack/kelstack.h"

namespace kel {

// Page height caps: letters label at most 22 rows ('a'..'v'), numbers at most 99.
inline constexpr int kLetterPageCap = 22;
inline constexpr int kNumberPageCap = 99;
// Width of the prompt area: what lies beyond is never shown.
inline constexpr int kPromptWidth = 86;

struct ChooserState {
  // The candidates in display order (null for an empty slot); they belong to the list or stack
  // the state was made from, which must outlive it unchanged.
  std::vector<const text*> entries;
  int markedEntry = -1;  // display position that carries " *" (the stack's current), or -1
  bool isList = true;    // a list has a header line; a stack has none
  bool perfect = false;
  bool useNumbers = false;
  bool unicode = true;  // how names are cut into glyphs

  int N = 0;      // number of candidates
  int P = 0;      // page height: rows of the list area
  int first = 0;  // display positions shown on the page, first <= last
  int last = -1;
  int topRow = 0;         // list-area row of entry `first`
  int hscroll = 0;        // glyphs of every path scrolled out to the left, 0..maxLen
  int maxLen = 32;        // glyphs of the longest candidate, at least 32
  int columns = 0;        // screen width
  bool tooSmall = false;  // the screen has shrunk below what the list needs

  std::string digits;  // typed digits, at most two
  bool helpShown = false;
  int result = -1;  // pending result: 1-based display position, or -1
  bool done = false;
};

// The state for the list or the stack (exactly one of them non-null) on a screen of `size`
// with more than 3 lines: the last page shown, nothing typed. A list is sorted first.
ChooserState startChooser(nameset* list, KelStack* stack, bool perfect, bool useNumbers,
                          ScreenSize size, bool unicode);

// Acts on one key: paging, scrolling, help, digits, a choice or an abort (which set `done`), or
// a new screen size.
void chooserKey(ChooserState& s, int key, ScreenSize size);

// Draws the whole screen from the state.
void drawChooser(const ChooserState& s, Terminal& t);

// The 1-based display position chosen when the loop has ended: typed digits count from the
// page's first entry and take precedence over a letter; -1 or any other number when nothing
// valid was chosen.
int chooserChoice(const ChooserState& s);

// Lets the user choose among the list or the stack (exactly one of them non-null) on the
// terminal that `open` gives. Returns for a list the chosen 1-based position in the list, which
// is left sorted (any value: the caller accepts only 1..size), or -1 on an abort; for a stack
// the chosen slot, also made `current`, or -1 (at once, without a screen, when the stack is null
// or empty or holds more than `maxsize` entries). Returns -2 when the screen cannot be used: the
// "Kel: " message is then on standard error and the terminal given back.
int chooseFullScreen(nameset* list, KelStack* stack, bool perfect, bool useNumbers,
                     const TerminalOpener& open = openTerminal);

// The length of the longest entry in glyphs (bytes unless `unicode`), but at least 32. A null
// list or stack is reported on standard error and gives 32.
int maxLength(const nameset* list, bool unicode = false);
int maxLengthStack(const KelStack* stack, bool unicode = false);

}  // namespace kel
