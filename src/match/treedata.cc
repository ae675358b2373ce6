#include "match/treedata.h"

#include "core/platform.h"
#include "driver/paths.h"
#include "match/linereader.h"
#include "match/wildcard.h"

namespace kel {

void readPathFile(const std::string& fileName, nameset* set) {
  auto file = sys().openRead(fileName);
  if (!file) return;
  LineReader in(std::move(file));
  std::string line;
  while (!in.eof()) {
    if (readLine(line, DD_MAXDIR, in) < 1) continue;
    kel_fixpath(line, DD_MAXDIR);
    addToNamesetArray(line, set);
  }
}

bool inNameset(std::string_view t, const nameset* set) {
  if (set == nullptr) return false;
  for (const auto& slot : set->array) {
    if (!slot || slot->size() != t.size()) continue;
    size_t i = 0;
    while (i < t.size() && foldByte(static_cast<unsigned char>((*slot)[i])) ==
                               foldByte(static_cast<unsigned char>(t[i])))
      ++i;
    if (i == t.size()) return true;
  }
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
