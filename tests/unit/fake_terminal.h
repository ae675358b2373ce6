// A Terminal for tests: a grid of cells with standout marks, fed from a script of keys and
// size changes. The FakeScreen belongs to the test and outlives every FakeTerminal opened on it,
// so what was shown can be inspected after the screen has been given back.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/glyphs.h"
#include "core/terminal.h"

namespace kel {

class FakeScreen {
 public:
  FakeScreen(int lines, int columns) { resize(lines, columns); }

  // Script: keys in order; a string's characters as keys; a change of size, which the terminal
  // reports as kKeyResize. When the script runs out the terminal reports kKeyClosed.
  void keys(std::initializer_list<int> ks) {
    for (int k : ks) script_.push_back({k, {}});
  }
  void type(std::string_view chars) {
    for (char c : chars) script_.push_back({static_cast<unsigned char>(c), {}});
  }
  void resizeTo(int lines, int columns) { script_.push_back({kKeyResize, {lines, columns}}); }

  // The screen as shown when the script ran out (as the user saw it while kel waited for a
  // key), else as last shown: one line per row, trailing blanks cut, a wide character once.
  std::string text() const {
    std::string out;
    for (const auto& row : shown_) out += rowText(row) + "\n";
    return out;
  }
  std::string row(int r) const { return rowText(shown_.at(static_cast<size_t>(r))); }
  // '#' for each shown cell in standout, '.' for the others, trailing dots cut.
  std::string standout(int r) const {
    std::string out;
    for (const auto& cell : shown_.at(static_cast<size_t>(r))) out += cell.standout ? '#' : '.';
    return out.substr(0, out.find_last_not_of('.') + 1);
  }

  bool isOpen() const { return open_; }
  int timesOpened() const { return opened_; }
  // Writes that held raw control bytes or broken UTF-8, which a real terminal would act on.
  int badWrites() const { return badWrites_; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorCol_; }
  ScreenSize size() const { return size_; }
  bool unicode = true;

  // Opens a terminal on this screen, as openTerminal does on the real one; with `whyNot` set,
  // opening fails with that reason.
  TerminalOpener opener(std::string failWith = "") {
    return [this, failWith](std::string& whyNot) -> std::unique_ptr<Terminal> {
      if (!failWith.empty()) {
        whyNot = failWith;
        return nullptr;
      }
      return std::make_unique<Fake>(*this);
    };
  }

 private:
  struct Cell {
    std::string glyph = " ";  // "" for the second column of a wide character
    bool standout = false;
  };
  using Grid = std::vector<std::vector<Cell>>;
  struct Step {
    int key;
    ScreenSize size;
  };

  class Fake : public Terminal {
   public:
    explicit Fake(FakeScreen& s) : s_(s) {
      s_.open_ = true;
      ++s_.opened_;
    }
    ~Fake() override { s_.open_ = false; }
    ScreenSize size() const override { return s_.size_; }
    bool unicode() const override { return s_.unicode; }
    void clear() override { s_.blank(s_.grid_); }
    void put(int row, int col, std::string_view chars, bool standout) override {
      if (displayText(chars, s_.unicode) != chars) ++s_.badWrites_;
      if (row < 0 || row >= s_.size_.lines || col < 0) return;
      auto& cells = s_.grid_[static_cast<size_t>(row)];
      for (const Glyph& g : displayGlyphs(chars, s_.unicode)) {
        if (col + g.width > s_.size_.columns) break;
        s_.place(cells, col, g, standout);
        col += g.width;
      }
    }
    void setCursor(int row, int col) override {
      if (s_.exhausted_) return;
      s_.cursorRow_ = row;
      s_.cursorCol_ = col;
    }
    void show() override {
      if (!s_.exhausted_) s_.shown_ = s_.grid_;
    }
    int readKey() override {
      if (s_.script_.empty()) {
        s_.exhausted_ = true;
        return kKeyClosed;
      }
      Step step = s_.script_.front();
      s_.script_.pop_front();
      if (step.key == kKeyResize) s_.resize(step.size.lines, step.size.columns);
      return step.key;
    }

   private:
    FakeScreen& s_;
  };

  void resize(int lines, int columns) {
    size_ = {lines, columns};
    grid_.assign(static_cast<size_t>(std::max(lines, 0)), {});
    blank(grid_);
  }
  void blank(Grid& g) const {
    for (auto& row : g) row.assign(static_cast<size_t>(std::max(size_.columns, 0)), Cell{});
  }
  // Writes a glyph that fits at `col`. Overwriting half of a wide character blanks its other
  // half, as terminals do.
  static void place(std::vector<Cell>& cells, int col, const Glyph& g, bool standout) {
    const auto c = static_cast<size_t>(col);
    const auto end = c + static_cast<size_t>(g.width);
    if (c > 0 && cells[c].glyph.empty()) cells[c - 1].glyph = " ";
    if (end < cells.size() && cells[end].glyph.empty()) cells[end].glyph = " ";
    for (size_t k = c; k < end; ++k) cells[k] = {k == c ? g.text : "", standout};
  }
  static std::string rowText(const std::vector<Cell>& row) {
    std::string out;
    for (const auto& cell : row) out += cell.glyph;
    return out.substr(0, out.find_last_not_of(' ') + 1);
  }

  ScreenSize size_;
  Grid grid_;
  Grid shown_;
  std::deque<Step> script_;
  bool exhausted_ = false;
  bool open_ = false;
  int opened_ = 0;
  int badWrites_ = 0;
  int cursorRow_ = -1;
  int cursorCol_ = 0;
};

}  // namespace kel
