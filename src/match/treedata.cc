#include "match/treedata.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/datafile.h"
#include "core/linereader.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/showpath.h"
#include "match/wildcard.h"

namespace kel {

namespace {

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
  return out;
}

// The repeat test of one match list: a path is a repeat when an element of the list equals it
// with letters folded (as inNameset decides), answered from a hash set of folded elements so that
// a search with thousands of matches stays linear. The set is filled from the list the first
// time it is asked, then kept up to date by add().
class SeenPaths {
 public:
  explicit SeenPaths(const nameset* list) : list_(list) {}
  bool contains(const std::string& path) {
    if (!filled_) {
      filled_ = true;
      if (list_ != nullptr)
        for (const auto& slot : list_->array)
          if (slot) keys_.insert(folded(*slot));
    }
    return keys_.count(folded(path)) != 0;
  }
  void add(const std::string& path) { keys_.insert(folded(path)); }

 private:
  const nameset* list_;
  bool filled_ = false;
  std::unordered_set<std::string> keys_;
};

// One search of one tree-data file: the patterns made from the typed name, and the test of a
// line against them.
class TreeSearch {
 public:
  TreeSearch(const std::string& name, const std::string& fileName, bool ignoreCase,
             nameset* perfectList, nameset* wildList, const nameset* banList, bool relative,
             bool quiet, bool wildOnly)
      : ignoreCase_(ignoreCase),
        quiet_(quiet),
        perfectList_(perfectList),
        wildList_(wildList),
        banList_(banList),
        perfectSeen_(perfectList),
        wildSeen_(wildList) {
    // L: the last component of the name; F: the pattern the whole path must fit.
    const auto slash = name.rfind('/');
    last_ = slash == std::string::npos ? name : name.substr(slash + 1);
    lastWild_ = last_;
    if (hasDrivePrefix(name))
      full_ = name.substr(0, 2) + "*" + (name.size() > 3 ? name.substr(3) : "");
    else
      full_ = "*" + name;
    if (!hasWildcard(last_.c_str())) {
      lastWild_ += '*';
      full_ += '*';
      perfect_ = !wildOnly;
    }
    // Every pattern character before the first special one stands for itself, so the last
    // component of any match begins with these characters.
    lead_ = last_.substr(0, last_.find_first_of("*?[\\"));
    if (ignoreCase_) lead_ = folded(lead_);
    // A relative file's lines are relative to the directory that holds it. A bare file name
    // lies in the current directory: its lines are used as they stand.
    if (relative) {
      relative_ = true;
      const auto fileSlash = fileName.rfind('/');
      if (fileSlash != std::string::npos) prefix_ = fileName.substr(0, fileSlash + 1);
    }
  }

  // What every matching line holds: its last component begins with it.
  LineKey key() const { return {lead_, ignoreCase_, true}; }

  // Tests one line: CRs already dropped, no NUL byte, at most kMaxPathLength characters.
  void test(const char* line, size_t n) {
    const char* const end = line + n;
    const void* slash = ::memrchr(line, '/', n);
    const char* last = slash != nullptr ? static_cast<const char*>(slash) + 1 : line;
    // Most lines fail here, without a pattern being tried.
    const size_t leadSize = lead_.size();
    if (static_cast<size_t>(end - last) < leadSize) return;
    if (ignoreCase_) {
      for (size_t i = 0; i < leadSize; ++i)
        if (foldByte(static_cast<unsigned char>(last[i])) != static_cast<unsigned char>(lead_[i]))
          return;
    } else if (std::memcmp(last, lead_.data(), leadSize) != 0) {
      return;
    }
    const bool wildOpen = isEmptyNamesetArray(perfectList_);
    if (!perfect_ && !wildOpen) return;

    scratch_.assign(line, n);
    const char* p = scratch_.c_str();
    const char* c = p + (last - line);
    if (perfect_ && wildMatch(c, last_.c_str(), ignoreCase_) &&
        wildMatch(p, full_.c_str(), ignoreCase_)) {
      record(perfectList_, perfectSeen_);
    } else if (wildOpen && wildMatch(c, lastWild_.c_str(), ignoreCase_) &&
               wildMatch(p, full_.c_str(), ignoreCase_)) {
      record(wildList_, wildSeen_);
    }
  }

 private:
  // The line in scratch_ matched: print it with -q, then keep it unless banned or a repeat.
  void record(nameset* list, SeenPaths& seen) {
    std::string path = relative_ ? prefix_ + scratch_ : scratch_;
    if (!quiet_) std::printf("%s\n", shownPath(path, stdout).c_str());
    if (matchPathList(path, banList_) >= 0) return;
    if (seen.contains(path)) return;
    seen.add(path);
    addToNamesetArray(std::move(path), list);
  }

  std::string last_;      // L
  std::string lastWild_;  // L2
  std::string full_;      // F
  std::string lead_;
  std::string prefix_;  // R
  bool perfect_ = false;
  bool relative_ = false;
  bool ignoreCase_;
  bool quiet_;
  nameset* perfectList_;
  nameset* wildList_;
  const nameset* banList_;
  SeenPaths perfectSeen_;
  SeenPaths wildSeen_;
  std::string scratch_;
};

}  // namespace

void readPathFile(const std::string& fileName, nameset* set) {
  auto file = openDataFile(fileName);
  if (!file) return;
  LineReader in(std::move(file));
  std::string line;
  while (!in.eof()) {
    if (readLine(line, DD_MAXDIR, in) < 1) continue;
    kel_fixpath(line, DD_MAXDIR);
    addToNamesetArray(line, set);
  }
}

void scanTreeFile(const std::string& name, const std::string& fileName, bool ignoreCase,
                  nameset* perfectList, nameset* wildList, const nameset* banList, bool relative,
                  bool quiet, bool wildOnly) {
  auto file = openDataFile(fileName);
  if (!file) {
    std::fprintf(stderr, "Kel: error opening treedata-file %s\n",
                 shownPath(fileName, stderr).c_str());
    return;
  }
  TreeSearch search(name, fileName, ignoreCase, perfectList, wildList, banList, relative, quiet,
                    wildOnly);
  forEachLine(
      *file, [&search](const char* line, size_t n) { search.test(line, n); }, search.key());
}

bool inNameset(std::string_view t, const nameset* set) {
  if (set == nullptr) return false;
  for (const auto& slot : set->array)
    if (slot && equalFolded(*slot, t)) return true;
  return false;
}

int matchPathList(const std::string& path, const nameset* set) {
  if (set == nullptr) return -1;
  for (int i = 0; i < set->size; ++i) {
    const auto& slot = set->array[static_cast<size_t>(i)];
    if (!slot) continue;
    if (wildMatch(path.c_str(), slot->c_str(), true) ||
        wildMatch(path.c_str(), (*slot + "/*").c_str(), true))
      return i;
  }
  return -1;
}

}  // namespace kel
