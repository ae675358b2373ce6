// The one line-reading rule of every data file: a line ends at a line feed (not stored) or at
// the end of the file; carriage returns are dropped wherever they stand; a line is cut after
// size - 1 characters with a "line too long" message, and the rest of the physical line is read
// as the next line.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/platform.h"

namespace kel {

// Buffered byte source over an open file with stdio-like end-of-file: eof() turns true only
// once a read has run into the end, so a file that ends with a line feed yields one final
// empty line to a `while (!eof())` loop.
class LineReader {
 public:
  explicit LineReader(std::unique_ptr<InputFile> file);
  bool eof() const { return eof_; }
  // The next byte, or -1 at the end of the file (or on a read error).
  int get() {
    if (pos_ < len_) return static_cast<unsigned char>(buf_[pos_++]);
    return refill();
  }
  // Puts back the byte just read by get() (one byte at most).
  void unget() {
    if (pos_ > 0) --pos_;
  }

 private:
  int refill();
  std::unique_ptr<InputFile> file_;
  std::string buf_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool eof_ = false;
};

// White space as a word reader skips it, line breaks included.
inline bool isSpaceByte(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads one line into `buffer` by the rule above; returns the number of characters stored.
int readLine(std::string& buffer, int size, LineReader& stream);

// Reads and drops the rest of the physical line, its line feed included.
void skipRestOfLine(LineReader& stream);

// Prints the line-too-long message for a line cut at size - 1 characters.
void reportLongLine(int size);

// Receives one line: `n` characters at `line`, no CR, no NUL byte, at most kMaxPathLength of
// them. The characters are valid only during the call.
class LineSink {
 public:
  virtual void line(const char* line, size_t n) = 0;

 protected:
  ~LineSink() = default;
};

// The text that the lines a reader is after must hold, with ASCII letters folded when `fold`.
// With `componentStart` it must stand at the start of a line or right after a "/". Empty: every
// line is wanted.
struct LineKey {
  std::string text;
  bool fold = false;
  bool componentStart = false;
};

// Hands every line of the file to `sink` by the rule of readLine with size DD_MAXDIR (the
// final empty line after a closing line feed included), and cuts a line at its first NUL byte
// as a C string would be. Reads in large blocks and hands most lines over where they lie in the
// block; memory stays at one block whatever the file.
void forEachLine(InputFile& file, LineSink& sink);

// The same, but lines that do not hold `key` may be left out: every line that holds it is handed
// over, in file order, with perhaps some others. Blocks of plain lines are searched for the key
// instead of being split into lines.
void forEachLine(InputFile& file, LineSink& sink, const LineKey& key);

// The same for a callable taking (const char* line, size_t n).
template <typename Fn>
void forEachLine(InputFile& file, Fn&& fn, const LineKey& key = {}) {
  struct Adapter final : LineSink {
    explicit Adapter(Fn& f) : f_(f) {}
    void line(const char* line, size_t n) override { f_(line, n); }
    Fn& f_;
  } adapter(fn);
  forEachLine(file, static_cast<LineSink&>(adapter), key);
}

// Hands every non-empty line of the file, read as forEachLine reads it and cleaned with
// kel_fixpath, to `use`, in file order. A file that cannot be opened gives no lines, silently.
void forEachPathLine(const std::string& fileName, const std::function<void(std::string&)>& use);

}  // namespace kel
