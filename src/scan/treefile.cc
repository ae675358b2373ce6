// Rewriting a tree-data file without a directory and the directories below it.
#include "scan/treefile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/datafile.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/showpath.h"

namespace kel {

namespace {

// A directory leaving a tree file, with everything below it.
class Subtree {
 public:
  explicit Subtree(const std::string& path) {
    std::string clean = path;
    kel_fixpath(clean);
    // Lines are compared as text (letters folded), never as patterns: wildcard characters in the
    // path stand for themselves. A NUL ends the path, and with it what could follow below it.
    below_ = clean.find('\0') == std::string::npos;
    clean.resize(std::min(clean.size(), clean.find('\0')));
    path_ = std::move(clean);
  }

  // Whether `line` names the directory or one below it. The line ends at its first NUL.
  bool covers(std::string_view line) const {
    const size_t n = path_.size();
    if (line.size() < n || !equalFolded(line.substr(0, n), path_)) return false;
    return line.size() == n || line[n] == '\0' || (below_ && line[n] == '/');
  }

 private:
  std::string path_;
  bool below_;
};

// The lines of a tree file that a clean-up after `path` takes out: those the subtree covers and
// that name no existing directory. Below a directory that is gone nothing is left to look for;
// lines that differ from it in letter case name other directories, which may still be there.
class StaleLines {
 public:
  explicit StaleLines(const std::string& path) : subtree_(path), gone_(path) {
    kel_fixpath(gone_);
    if (sys().stat(gone_) == PathKind::Directory) gone_.clear();
  }

  // `line` is in its stored form (see storedLine).
  bool drops(std::string_view line) const {
    // A line too long for a path names no directory kel could enter; it stays as it stands.
    if (line.size() > kMaxPathLength || !subtree_.covers(line)) return false;
    // A covered line that begins with the gone path itself names it or lies below it.
    if (!gone_.empty() && line.substr(0, gone_.size()) == gone_) return true;
    return sys().stat(std::string(line)) != PathKind::Directory;
  }

 private:
  Subtree subtree_;
  std::string gone_;
};

// Makes a raw line of a tree file its stored form: carriage returns dropped, then cleaned when
// it fits a path buffer, else kept whole, since a cut or split line would name other
// directories. False for a line that is then empty, which is no line at all.
bool storedLine(std::string& line) {
  if (line.find('\r') != std::string::npos)
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
  if (line.empty()) return false;
  if (line.size() <= kMaxPathLength) kel_fixpath(line);
  return true;
}

// Copies a tree file without its stale lines, every other line in its stored form, reading and
// writing large blocks. Most lines are stored as they stand and lie outside the subtree: runs
// of them are copied untouched, and only the others are taken out one at a time.
class StaleLineFilter {
 public:
  StaleLineFilter(const StaleLines& stale, OutputFile& out)
      : stale_(stale), out_(out), backslashSeparates_(sys().backslashIsSeparator()) {}

  // False when reading or writing failed.
  bool copy(InputFile& in) {
    std::vector<char> buf(kBlock + kPad);
    size_t have = 0;
    for (;;) {
      // A line longer than the buffer: room for more of it.
      if (have + kPad == buf.size()) buf.resize(2 * buf.size());
      const long n = in.read(buf.data() + have, buf.size() - kPad - have);
      if (n < 0) return false;
      have += static_cast<size_t>(n);
      const size_t used = copyLines(buf.data(), have, n == 0);
      if (!ok_ || n == 0) return ok_;
      std::memmove(buf.data(), buf.data() + used, have - used);
      have -= used;
    }
  }

 private:
  static constexpr size_t kBlock = 1 << 18;
  // Bytes past the data that markUnusual may read.
  static constexpr size_t kPad = 2;
  static constexpr size_t kChunk = 64;

  // Marks each chunk of kChunk bytes of b[0, n) in which a carriage return, a "//" or a "/./"
  // begins. A line touching no marked chunk holds none of them.
  void markUnusual(char* b, size_t n) {
    b[n] = b[n + 1] = '\n';
    const auto* p = reinterpret_cast<const unsigned char*>(b);
    auto unusual = [p](size_t begin, size_t end) {
      // Byte-wide flags, so that the loop runs on many bytes at once.
      unsigned char found = 0;
      for (size_t i = begin; i < end; ++i)
        found |= static_cast<unsigned char>(
            (p[i] == '\r') |
            ((p[i] == '/') & ((p[i + 1] == '/') | ((p[i + 1] == '.') & (p[i + 2] == '/')))));
      return found != 0;
    };
    marks_.resize((n + kChunk - 1) / kChunk);
    const size_t whole = n / kChunk;
    for (size_t c = 0; c < whole; ++c) marks_[c] = unusual(c * kChunk, c * kChunk + kChunk);
    if (whole < marks_.size()) marks_[whole] = unusual(whole * kChunk, n);
  }

  // Whether the line b[s, e) is its own stored form. Tested cheaply, so it may say no for a
  // line that is.
  bool storedAsItStands(const char* b, size_t s, size_t e) const {
    if (e == s || backslashSeparates_) return false;
    // "./" at the start, a "/" or a "." component at the end, a drive.
    if (b[s] == '.' || b[e - 1] == '/' || b[e - 1] == '.' || (e - s > 1 && b[s + 1] == ':'))
      return false;
    for (size_t c = s / kChunk; c <= (e - 1) / kChunk; ++c)
      if (marks_[c]) return false;
    return true;
  }

  void write(const char* b, size_t from, size_t to) {
    if (from < to && !out_.write(std::string_view(b + from, to - from))) ok_ = false;
  }

  // Copies the whole lines of b[0, n), and at the end of the file the last one too, which may
  // lack its line feed. Returns how many bytes it used.
  size_t copyLines(char* b, size_t n, bool atEnd) {
    markUnusual(b, n);
    size_t s = 0;
    size_t copied = 0;  // b[copied, s) is still to be copied as it stands
    while (s < n) {
      const auto* nl = static_cast<const char*>(std::memchr(b + s, '\n', n - s));
      if (nl == nullptr && !atEnd) break;
      const size_t e = nl != nullptr ? static_cast<size_t>(nl - b) : n;
      // A last line without its line feed gets one, so it is written out on its own.
      if (nl != nullptr && storedAsItStands(b, s, e)) {
        if (stale_.drops(std::string_view(b + s, e - s))) {
          write(b, copied, s);
          copied = e + 1;
        }
      } else {
        write(b, copied, s);
        copied = e + 1;
        std::string line(b + s, e - s);
        if (storedLine(line) && !stale_.drops(line)) {
          line += '\n';
          if (!out_.write(line)) ok_ = false;
        }
      }
      s = e + 1;
    }
    s = std::min(s, n);
    write(b, std::min(copied, s), s);
    return s;
  }

  const StaleLines& stale_;
  OutputFile& out_;
  const bool backslashSeparates_;
  std::vector<unsigned char> marks_;
  bool ok_ = true;
};

}  // namespace

bool writeNameset(const std::string& fileName, const nameset* set) {
  auto out = replaceDataFile(fileName, Durability::Synced);
  bool ok = out != nullptr;
  if (ok && set != nullptr) {
    for (const auto& slot : set->array) {
      if (slot && !out->write(*slot + "\n")) break;
    }
  }
  if (ok) ok = out->commit();
  if (!ok)
    std::fprintf(stderr, "Kel: error opening tree-file %s for write.\n",
                 shownPath(fileName, stderr).c_str());
  return ok;
}

void removeSubtree(nameset* set, const std::string& path,
                   const std::function<bool(const std::string&)>& keep) {
  if (set == nullptr) return;
  const Subtree subtree(path);
  // The kept elements move to a new set in one pass: removing them one at a time would shift
  // the rest of the set each time, which takes hours when a large subtree leaves a large file.
  nameset kept;
  for (auto& slot : set->array) {
    if (!slot) continue;
    if (subtree.covers(*slot) && !(keep && keep(*slot))) continue;
    addToNamesetArray(std::move(*slot), &kept);
  }
  *set = std::move(kept);
}

bool cleanTreeFile(const std::string& treeFileName, const std::string& path) {
  // Read, filtered and replaced as one step: what other runs append meanwhile waits, and is kept.
  const auto lock = lockDataFile(treeFileName);
  auto file = lock ? openDataFile(treeFileName) : nullptr;
  // A file that exists but cannot be read is left alone: rewriting it from nothing would lose
  // the whole index. So is one that could not be locked, or could not be read to its end.
  auto out = lock && (file || sys().stat(treeFileName) == PathKind::Missing)
                 ? replaceDataFile(treeFileName, Durability::Synced)
                 : nullptr;
  bool ok = out != nullptr;
  if (ok && file) {
    const StaleLines stale(path);
    ok = StaleLineFilter(stale, *out).copy(*file);
  }
  if (ok) ok = out->commit();
  if (!ok)
    std::fprintf(stderr, "Kel: error opening tree-file %s for write.\n",
                 shownPath(treeFileName, stderr).c_str());
  return ok;
}

}  // namespace kel
