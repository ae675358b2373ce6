// The seam between kel's full screens and the character terminal.
//
// Every full screen of kel has the same shape, so that its logic is tested without a terminal:
//   - a state: a plain struct with everything the screen shows and everything the user has done
//     so far (position, scroll, typed text, the pending result, whether it is finished);
//   - a key function, `void ...Key(State&, int key, ScreenSize size)`, the only thing that changes
//     the state; a kKeyResize arrives with the new size and the state recomputes its geometry;
//   - a draw function, `void draw...(const State&, Terminal&)`, that only reads the state and
//     writes the whole screen: clear(), put()s, setCursor().
// The run loop draws and show()s, reads a key, hands it to the key function and draws again,
// until the state says it is finished. Only the loop touches readKey().
//
// There is one real Terminal, on curses, and tests use a fake with a character grid.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kel {

// Key codes as readKey() gives them: a character's own code, or one of these for the named keys
// (they carry the values of the curses keys KEY_DOWN, KEY_UP and so on).
inline constexpr int kKeyDown = 258;
inline constexpr int kKeyUp = 259;
inline constexpr int kKeyLeft = 260;
inline constexpr int kKeyRight = 261;
inline constexpr int kKeyHome = 262;
inline constexpr int kKeyBackspace = 263;
inline constexpr int kKeyF1 = 265;
inline constexpr int kKeyNPage = 338;
inline constexpr int kKeyPPage = 339;
inline constexpr int kKeyEnter = 343;
inline constexpr int kKeyEnd = 360;
// The terminal changed its size; size() already tells the new one.
inline constexpr int kKeyResize = 410;
// Not a key: the terminal has gone (end of input, a read error). No key will follow.
inline constexpr int kKeyClosed = -1;

// Control characters as keys.
inline constexpr int kCtrlA = 1;
inline constexpr int kCtrlC = 3;  // also what Ctrl-C gives while a screen is up
inline constexpr int kCtrlE = 5;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;

struct ScreenSize {
  int lines = 0;
  int columns = 0;
};

// A character screen taken over for one screen's run; destroying it gives the terminal back as
// it was. Rows and columns count from 0 at the top left.
class Terminal {
 public:
  virtual ~Terminal() = default;

  virtual ScreenSize size() const = 0;
  // Whether UTF-8 characters can be shown. When false, put() takes ASCII only.
  virtual bool unicode() const = 0;

  // Blanks the whole screen (as the next show() will draw it).
  virtual void clear() = 0;
  // Writes `chars` from (row, col) on, in standout when asked. `chars` is printable: the glyphs of
  // core/glyphs.h joined, never raw control bytes. What would pass the right edge is cut (a wide
  // character that does not fit whole is left out); a row outside the screen writes nothing.
  virtual void put(int row, int col, std::string_view chars, bool standout = false) = 0;
  // Where the cursor rests after show(); a negative row hides it.
  virtual void setCursor(int row, int col) = 0;
  // Brings the real screen up to date with everything written since the last show().
  virtual void show() = 0;

  // Waits for the next key. Ctrl-C gives kCtrlC even where the terminal turns it into an
  // interrupt signal; a change of size gives kKeyResize; a terminal that has gone, kKeyClosed.
  virtual int readKey() = 0;
};

// The run loop of a screen: draws the state, then hands each key to the key function and draws
// again, until the state is `done`.
template <class State, class KeyFunction, class DrawFunction>
void runScreen(Terminal& t, State& s, KeyFunction key, DrawFunction draw) {
  draw(s, t);
  t.show();
  while (!s.done) {
    const int k = t.readKey();
    key(s, k, t.size());
    draw(s, t);
    t.show();
  }
}

// Opens a terminal, or returns null and says why in `whyNot` (words to follow "Kel: ").
using TerminalOpener = std::function<std::unique_ptr<Terminal>(std::string& whyNot)>;

// Takes over the real terminal through curses, with the user's locale in force until it is given
// back. Null when standard input or output is not a terminal or curses cannot set it up. While
// it is open, Ctrl-C becomes a key, and SIGTERM or SIGHUP give the screen back before the
// process ends.
std::unique_ptr<Terminal> openTerminal(std::string& whyNot);

// Opens the full screen through `open`; null after "Kel: cannot start the full screen: REASON."
// on standard error.
inline std::unique_ptr<Terminal> openFullScreen(const TerminalOpener& open) {
  std::string whyNot;
  std::unique_ptr<Terminal> terminal = open(whyNot);
  if (terminal == nullptr)
    std::fprintf(stderr, "Kel: cannot start the full screen: %s.\n", whyNot.c_str());
  return terminal;
}

// The curses library kel runs with, as "ncurses 6.4".
std::string cursesVersion();

}  // namespace kel
