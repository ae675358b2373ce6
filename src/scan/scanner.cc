// The disk scanner: one walk of a tree, one line per directory.
#include "scan/scanner.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "core/datafile.h"
#include "core/paths.h"
#include "core/showpath.h"
#include "match/treedata.h"
#include "match/wildcard.h"

namespace kel {

namespace {

// The exclusion list, prepared once for a walk. A walk never enters an excluded directory, so
// below the start a path is excluded exactly when it matches an entry itself: a match of
// "entry/*" means that one of its ancestors matches the entry, and that ancestor was left out
// already. Plain entries are compared as text, folding letters, as wildMatch would compare them.
class Exclusions {
 public:
  explicit Exclusions(const nameset* list) : list_(list) {
    if (list == nullptr) return;
    for (const auto& slot : list->array) {
      if (!slot) continue;
      const bool plain = slot->find_first_of("*?[\\") == std::string::npos;
      entries_.push_back({*slot, plain});
    }
  }

  // For the start of the walk, whose ancestors were never tested.
  bool coverStart(const std::string& path) const { return matchPathList(path, list_) >= 0; }

  // For a directory below the start; `path` is followed by a NUL byte.
  bool cover(std::string_view path) const {
    for (const auto& e : entries_) {
      if (e.plain ? equalFolded(path, e.pattern) : wildMatch(path.data(), e.pattern.c_str(), true))
        return true;
    }
    return false;
  }

 private:
  struct Entry {
    std::string pattern;
    bool plain;
  };

  const nameset* list_;
  std::vector<Entry> entries_;
};

// The live count on standard error, only when it is a terminal: shown at once, refreshed a few
// times a second, erased by finish().
class Progress {
 public:
  Progress() : enabled_(onTerminal(stderr)) {}
  ~Progress() { finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Called with the count so far as directories are written, a piece at a time.
  void tick(unsigned long count) {
    if (!enabled_) return;
    auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    shown_ = true;
    std::fprintf(stderr, "\rKel: directories scanned: %lu", count);
  }

  void finish() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

// How many leading characters of a stored path are its drive prefix: everything before the
// first "/" unless `useHome`, as stripDrive would remove it.
size_t driveCut(const std::string& path, bool useHome) {
  if (useHome) return 0;
  size_t slash = path.find('/');
  return slash == std::string::npos ? 0 : slash;
}

// The full path of the directory `dir`, as the platform's current directory gives it, cleaned;
// nullopt when it cannot be entered. The current directory is `saved` again afterwards.
std::optional<std::string> fullPathOf(const std::string& dir,
                                      const std::optional<std::string>& saved) {
  // Without a directory to come back to, the run must not move: an absolute path is taken as
  // it stands.
  if (!saved) {
    if (dir.empty() || dir.front() != '/') return std::nullopt;
    return dir;
  }
  std::optional<std::string> full;
  if (sys().chdir(dir) == 0) full = sys().getcwd();
  sys().chdir(*saved);
  if (full) kel_fixpath(*full);
  return full;
}

// Opens the tree file, or the fallback in a temporary directory, whose name then replaces
// `treeFileName`. Null when neither opens.
std::unique_ptr<OutputFile> openTreeFile(std::string& treeFileName, bool append) {
  auto out =
      append ? appendDataFile(treeFileName) : replaceDataFile(treeFileName, Durability::Synced);
  if (out) return out;
  for (const char* var : {"TEMP", "TMP", "TMPDIR"}) {
    auto dir = sys().getenv(var);
    // An empty value names no directory; a name too long for a path buffer would be cut.
    if (!dir || dir->empty()) continue;
    std::string name = *dir + "/treedata.kel";
    if (name.size() > kMaxPathLength) continue;
    kel_fixpath(name);
    out = replaceDataFile(name, Durability::Synced);
    if (out) {
      treeFileName = name;
      return out;
    }
  }
  return nullptr;
}

// Keeps what is written, to be appended to a file in one piece later.
class Gathered : public OutputFile {
 public:
  bool write(std::string_view data) override {
    lines.append(data);
    return true;
  }
  bool commit() override { return true; }
  std::string lines;
};

// Copies the rest of `from` to `to`. A last line cut short (its writer was killed) is ended, so
// that the lines after it stay whole. False when reading or writing failed.
bool carryOver(InputFile& from, OutputFile& to) {
  std::vector<char> buf(1 << 16);
  char last = '\n';
  long n;
  while ((n = from.read(buf.data(), buf.size())) > 0) {
    if (!to.write(std::string_view(buf.data(), static_cast<size_t>(n)))) return false;
    last = buf[static_cast<size_t>(n) - 1];
  }
  return n == 0 && (last == '\n' || to.write("\n"));
}

// Walks the tree at `full` into the tree file and finishes the file under its lock, so that
// the walk, however long, keeps no other run waiting. False after a message when the file (or
// its fallback) could not be written.
bool writeTree(const std::string& full, size_t offset, std::string& treeFileName, bool append,
               bool useHome, const nameset* excludeList) {
  const std::string named = treeFileName;
  auto out = openTreeFile(treeFileName, append);
  if (!out) {
    std::fputs(
        "Kel: error opening treefile for write.\n"
        "Kel: Set TEMP environment variable if this is a read-only disk.\n",
        stderr);
    return false;
  }
  bool ok;
  if (append && treeFileName == named) {
    // The file was opened only to learn that it can be. Opened before the walk, it could be
    // replaced meanwhile and take the new lines away with it: they are gathered first and
    // appended under the lock.
    out.reset();
    Gathered walked;
    findDirs(full, offset, walked, useHome, excludeList);
    const auto lock = lockDataFile(treeFileName);
    out = lock ? appendDataFile(treeFileName) : nullptr;
    ok = out && out->write(walked.lines) && out->commit();
  } else {
    // Lines that other runs append to the old file during the walk go into the replacement.
    auto appended = sys().openAppended(treeFileName);
    findDirs(full, offset, *out, useHome, excludeList);
    const auto lock = lockDataFile(treeFileName);
    ok = lock && (!appended || carryOver(*appended, *out)) && out->commit();
  }
  if (!ok)
    std::fprintf(stderr, "Kel: error writing treefile %s\n",
                 shownPath(treeFileName, stderr).c_str());
  return ok;
}

}  // namespace

void findDirs(const std::string& directory, size_t offset, OutputFile& out, bool useHome,
              const nameset* excludeList) {
  const size_t cut = driveCut(directory, useHome);
  const bool backslash = sys().backslashIsSeparator();
  const Exclusions exclusions(excludeList);
  Progress progress;
  unsigned long count = 0;

  // Called on several threads at once: it only reads what they share.
  auto line = [&](const std::string& path, std::string& lines) {
    // Every path below the start is longer than the start.
    const bool start = path.size() == directory.size();
    if (path.size() - cut > kMaxPathLength) return WalkAction::Prune;
    std::string_view stored = std::string_view(path).substr(cut);
    // A line break in a name would break the line. Below the start only the newest name can
    // hold one, since its parent passed this test.
    const size_t from = start ? std::min(offset, stored.size()) : stored.rfind('/');
    if (stored.find_first_of("\r\n", from) != std::string_view::npos) return WalkAction::Prune;
    // Names from a file system with "\" separators are cleaned like any other path.
    std::string cleaned;
    if (backslash && stored.find('\\') != std::string_view::npos) {
      cleaned.assign(stored);
      kel_fixpath(cleaned);
      stored = cleaned;
    }
    if (start ? exclusions.coverStart(std::string(stored)) : exclusions.cover(stored))
      return WalkAction::Prune;
    lines.append(stored.substr(std::min(offset, stored.size())));
    lines += '\n';
    return WalkAction::Descend;
  };
  sys().walkDirsInOrder(directory, line, [&](std::string_view piece, size_t dirs) {
    if (!out.write(piece)) return false;
    progress.tick(count += dirs);
    return true;
  });
  progress.finish();
}

bool scanDisk(std::string& startPath, std::string& treeFileName, bool relative, bool append,
              bool useHome, const nameset* excludeList) {
  // Neither is cut: cut, either could name another file or directory. A start that does not fit
  // a path buffer could not be written as a line.
  kel_fixpath(startPath, startPath.size() + 2);
  kel_fixpath(treeFileName, treeFileName.size() + 2);
  if (!fitsPathBuffer(startPath)) return false;
  const auto saved = sys().getcwd();
  // A relative start cannot be found again when the current directory cannot be named.
  if (!sys().canOpenDir(startPath) || (!saved && startPath.front() != '/')) {
    std::fprintf(stderr, "Kel: error: cannot open directory %s\n",
                 shownPath(startPath, stderr).c_str());
    return false;
  }
  std::printf("Kel: Please wait. (re)Scanning disk. Building treedata-file from %s\n",
              shownPath(startPath, stdout).c_str());
  std::fflush(stdout);
  changeDisk(startPath, useHome);
  const int drive = sys().getdisk();

  const auto full = fullPathOf(startPath, saved);
  // Coming back to the saved directory also brought back its drive; a tree file named without
  // a drive lies on the drive of the scan.
  if (sys().getdisk() != drive) sys().setdisk(drive);
  size_t offset = 0;
  if (relative && full) {
    const size_t size = full->size() - driveCut(*full, useHome);
    offset = size - (full->back() == '/' ? 1 : 0) + 1;
  }

  bool written = false;
  if (!full) {
    // A directory that can be listed but not entered: an empty scan must not replace the file.
    std::fprintf(stderr, "Kel: error: cannot open directory %s\n",
                 shownPath(startPath, stderr).c_str());
  } else {
    written = writeTree(*full, offset, treeFileName, append, useHome, excludeList);
  }
  if (saved) sys().chdir(*saved);
  return written;
}

}  // namespace kel
