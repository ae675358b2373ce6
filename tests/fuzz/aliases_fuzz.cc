// The alias file reader on any file. Input: a flags byte (wild matches only), a byte for the
// size of the pieces the file is read in, a line with the typed name, then the file.
//
// What the lookup adds must not depend on how the reads fall, and every path it adds can
// stand on a line of a data file: absolute or drive-prefixed, one line, no NUL byte, short
// enough for a path buffer, and not yet in the list it went to.
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/text.h"
#include "fuzz_input.h"
#include "match/aliases.h"
#include "match/treedata.h"

namespace kel::fuzz {
namespace {

std::vector<std::string> lookUp(MemoryPlatform& platform, size_t piece, const std::string& name,
                                bool wildOnly) {
  platform.piece = piece;
  ScopedPlatform scoped(platform);
  // One path is known already: the lookup must not add it again.
  nameset perfect, wild;
  addToNamesetArray("/Known", &perfect);
  scanAliasFile(name, "alias.kel", &perfect, &wild, true, wildOnly);
  const nameset& target = wildOnly ? wild : perfect;
  std::vector<std::string> added;
  for (size_t i = wildOnly ? 0 : 1; i < target.array.size(); ++i)
    added.push_back(target.array[i].value_or("<empty slot>"));
  return added;
}

}  // namespace

KEL_FUZZ_TARGET(in) {
  const bool wildOnly = (in.byte() & 1) != 0;
  const size_t piece = in.byte() % 64 + 1;
  const std::string name = in.line();
  MemoryPlatform platform;
  platform.files["alias.kel"] = in.rest();

  const auto whole = lookUp(platform, 0, name, wildOnly);
  check(whole == lookUp(platform, piece, name, wildOnly),
        "the paths added do not depend on how the reads fall");
  std::string withoutCr = platform.files["alias.kel"];
  std::erase(withoutCr, '\r');
  nameset seen;
  if (!wildOnly) addToNamesetArray("/Known", &seen);
  for (const auto& path : whole) {
    check(!path.empty() && (path[0] == '/' || hasDrivePrefix(path)),
          "an alias stands for an absolute or drive-prefixed path");
    check(path.size() <= kMaxPathLength, "an alias's path fits a path buffer");
    check(path.find_first_of(std::string("\n\r\0", 3)) == std::string::npos,
          "an alias's path is one line without NUL bytes");
    check(withoutCr.find(path) != std::string::npos, "an alias's path stands in the file");
    check(!inNameset(path, &seen), "no path is added twice");
    addToNamesetArray(path, &seen);
  }
}

}  // namespace kel::fuzz
