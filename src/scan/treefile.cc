// Rewriting a tree-data file without a directory and the directories below it.
#include "scan/treefile.h"

#include <cstdio>

#include "core/paths.h"
#include "core/platform.h"
#include "core/showpath.h"
#include "match/treedata.h"
#include "match/wildcard.h"

namespace kel {

bool writeNameset(const std::string& fileName, const nameset* set) {
  auto out = sys().openReplace(fileName);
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

void removeSubtree(nameset* set, const std::string& path) {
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
    if (wildMatch(slot->c_str(), self.c_str(), true) ||
        wildMatch(slot->c_str(), below.c_str(), true))
      continue;
    addToNamesetArray(std::move(*slot), &kept);
  }
  *set = std::move(kept);
}

bool cleanTreeFile(const std::string& treeFileName, const std::string& path) {
  // A file that exists but cannot be read is left alone: rewriting it from nothing would lose
  // the whole index.
  if (!sys().openRead(treeFileName) && sys().stat(treeFileName) != PathKind::Missing) {
    std::fprintf(stderr, "Kel: error opening tree-file %s for write.\n",
                 shownPath(treeFileName, stderr).c_str());
    return false;
  }
  auto set = namesetNew();
  readPathFile(treeFileName, set.get());
  removeSubtree(set.get(), path);
  return writeNameset(treeFileName, set.get());
}

}  // namespace kel
