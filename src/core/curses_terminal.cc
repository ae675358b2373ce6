// The real Terminal, on ncursesw: the one file of kel that includes curses.
#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "core/glyphs.h"
#include "core/interrupt.h"
#include "core/platform.h"
#include "core/terminal.h"

namespace kel {

static_assert(kKeyDown == KEY_DOWN && kKeyUp == KEY_UP && kKeyLeft == KEY_LEFT &&
              kKeyRight == KEY_RIGHT && kKeyHome == KEY_HOME && kKeyBackspace == KEY_BACKSPACE &&
              kKeyF1 == KEY_F(1) && kKeyNPage == KEY_NPAGE && kKeyPPage == KEY_PPAGE &&
              kKeyEnter == KEY_ENTER && kKeyEnd == KEY_END && kKeyResize == KEY_RESIZE);

namespace {

// Set while curses owns the terminal, for the signal handler.
std::atomic<bool> screenUp{false};

void restoreFromSignal() {
  if (screenUp.exchange(false)) endwin();
}

class CursesTerminal : public Terminal {
 public:
  // Puts the user's locale in force until destruction.
  CursesTerminal() {
    const char* current = std::setlocale(LC_ALL, nullptr);
    savedLocale_ = current != nullptr ? current : "C";
    std::setlocale(LC_ALL, "");
    unicode_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }

  ~CursesTerminal() override {
    if (screen_ != nullptr) {
      if (screenUp.exchange(false)) endwin();
      delscreen(screen_);
      releaseScreen();
    }
    std::setlocale(LC_ALL, savedLocale_.c_str());
  }

  // Starts curses on the terminal named `term`; false, with the reason, when it cannot set the
  // terminal up (what was started is ended by the destructor).
  bool start(const std::string& term, std::string& whyNot) {
    std::string shown = "'";
    shown += displayText(term, false);
    shown += '\'';
    // Taken before curses starts, so that curses leaves SIGINT and SIGTERM to kel.
    holdScreen(restoreFromSignal);
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
      releaseScreen();
      whyNot = "cannot set up the terminal " + shown;
      return false;
    }
    set_term(screen_);
    screenUp.store(true);
    // A terminal that cannot put its cursor anywhere (such as "dumb") cannot show a screen.
    const char* move = tigetstr(const_cast<char*>("cup"));
    if (move == nullptr || move == reinterpret_cast<const char*>(-1)) {
      whyNot = "the terminal " + shown + " cannot move its cursor";
      return false;
    }
    // Esc alone should abort at once, not after curses has waited a second for more of a
    // key's sequence; an ESCDELAY of the user's own still rules.
    if (!sys().getenv("ESCDELAY")) set_escdelay(100);
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    cbreak();
    noecho();
    nonl();
    return true;
  }

  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  ScreenSize size() const override { return {LINES, COLS}; }
  bool unicode() const override { return unicode_; }

  void clear() override { werase(stdscr); }

  void put(int row, int col, std::string_view chars, bool standout) override {
    if (row < 0 || row >= LINES || col < 0 || col >= COLS) return;
    std::vector<wchar_t> wide;
    int column = col;
    std::mbstate_t state{};
    for (size_t i = 0; i < chars.size();) {
      wchar_t wc;
      const size_t n = std::mbrtowc(&wc, chars.data() + i, chars.size() - i, &state);
      if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) break;
      const int w = wcwidth(wc);
      if (w < 0 || column + w > COLS) break;
      column += w;
      wide.push_back(wc);
      i += n;
    }
    if (wide.empty()) return;
    if (standout) wattron(stdscr, A_STANDOUT);
    // Writing the bottom right cell reports an error for the cursor that cannot advance;
    // the cell is written all the same.
    mvwaddnwstr(stdscr, row, col, wide.data(), static_cast<int>(wide.size()));
    if (standout) wattroff(stdscr, A_STANDOUT);
  }

  void setCursor(int row, int col) override {
    cursorRow_ = row;
    cursorCol_ = col;
  }

  void show() override {
    const bool visible = cursorRow_ >= 0 && cursorRow_ < LINES && cursorCol_ >= 0;
    if (visible) wmove(stdscr, cursorRow_, cursorCol_ < COLS ? cursorCol_ : COLS - 1);
    curs_set(visible ? 1 : 0);
    wrefresh(stdscr);
  }

  int readKey() override {
    for (;;) {
      if (takeScreenInterrupt()) return kCtrlC;
      errno = 0;
      const int key = wgetch(stdscr);
      if (key != ERR) return key;
      if (takeScreenInterrupt()) return kCtrlC;
      // Another signal broke the wait (curses itself turns a change of size into a key).
      if (errno != EINTR) return kKeyClosed;
    }
  }

 private:
  SCREEN* screen_ = nullptr;
  std::string savedLocale_;
  bool unicode_ = false;
  int cursorRow_ = -1;
  int cursorCol_ = 0;
};

}  // namespace

std::unique_ptr<Terminal> openTerminal(std::string& whyNot) {
  if (!::isatty(0)) {
    whyNot = "standard input is not a terminal";
    return nullptr;
  }
  if (!::isatty(1)) {
    whyNot = "standard output is not a terminal";
    return nullptr;
  }
  const std::string term = sys().getenv("TERM").value_or("");
  if (term.empty()) {
    whyNot = "TERM is not set";
    return nullptr;
  }
  // Whatever kel printed so far goes out before curses takes the terminal.
  std::fflush(stdout);
  auto terminal = std::make_unique<CursesTerminal>();
  if (!terminal->start(term, whyNot)) return nullptr;
  return terminal;
}

std::string cursesVersion() {
  // "ncurses 6.4.20221231": the patch date is left out.
  std::string version = curses_version();
  const size_t major = version.find('.');
  if (major != std::string::npos) {
    const size_t minor = version.find('.', major + 1);
    if (minor != std::string::npos) version.resize(minor);
  }
  return version;
}

}  // namespace kel
