// Rewriting a tree-data file without a directory and the directories below it.
#include "scan/treefile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/datafile.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/showpath.h"
#include "match/wildcard.h"

namespace kel {

namespace {

// Appends every non-empty line of the file to the set, carriage returns dropped: cleaned when it
// fits a path buffer, else whole, since a cut or split line would name other directories.
void readTreeLines(InputFile& file, nameset* set) {
  std::string line;
  std::vector<char> buf(1 << 16);
  auto endLine = [&] {
    if (line.find('\r') != std::string::npos)
      line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (line.empty()) return;
    if (line.size() <= kMaxPathLength) kel_fixpath(line);
    addToNamesetArray(std::move(line), set);
    line.clear();
  };
  for (long n; (n = file.read(buf.data(), buf.size())) > 0;) {
    const char* p = buf.data();
    const char* const end = p + n;
    while (p < end) {
      const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
      const char* stop = nl != nullptr ? static_cast<const char*>(nl) : end;
      line.append(p, stop);
      if (nl == nullptr) break;
      endLine();
      p = stop + 1;
    }
  }
  endLine();
}

}  // namespace

bool writeNameset(const std::string& fileName, const nameset* set) {
  auto out = replaceDataFile(fileName);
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
  std::string clean = path;
  kel_fixpath(clean);
  const std::string self = literalPattern(clean);
  const std::string below = self + "/*";
  // The kept elements move to a new set in one pass: removing them one at a time would shift
  // the rest of the set each time, which takes hours when a large subtree leaves a large file.
  nameset kept;
  for (auto& slot : set->array) {
    if (!slot) continue;
    if ((wildMatch(slot->c_str(), self.c_str(), true) ||
         wildMatch(slot->c_str(), below.c_str(), true)) &&
        !(keep && keep(*slot)))
      continue;
    addToNamesetArray(std::move(*slot), &kept);
  }
  *set = std::move(kept);
}

bool cleanTreeFile(const std::string& treeFileName, const std::string& path) {
  // Read, filtered and replaced as one step: what other runs append meanwhile waits, and is kept.
  const auto lock = lockDataFile(treeFileName);
  auto file = lock ? openDataFile(treeFileName) : nullptr;
  // A file that exists but cannot be read is left alone: rewriting it from nothing would lose
  // the whole index. So is one that could not be locked.
  if (!lock || (!file && sys().stat(treeFileName) != PathKind::Missing)) {
    std::fprintf(stderr, "Kel: error opening tree-file %s for write.\n",
                 shownPath(treeFileName, stderr).c_str());
    return false;
  }
  auto set = namesetNew();
  if (file) readTreeLines(*file, set.get());
  // Below a directory that is gone nothing is left to look for; lines that differ from it in
  // letter case name other directories, which may still be there.
  std::string gone = path;
  kel_fixpath(gone);
  if (sys().stat(gone) == PathKind::Directory) gone.clear();
  removeSubtree(set.get(), path, [&gone](const std::string& line) {
    if (line.size() > kMaxPathLength) return true;
    if (!gone.empty() && line.compare(0, gone.size(), gone) == 0 &&
        (line.size() == gone.size() || line[gone.size()] == '/'))
      return false;
    return sys().stat(line) == PathKind::Directory;
  });
  return writeNameset(treeFileName, set.get());
}

}  // namespace kel
