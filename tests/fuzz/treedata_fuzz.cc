// The tree-data search on any file. Input: a flags byte (ignore case, relative file, wild
// matches only), a byte for the size of the pieces the file is read in, a line with the typed
// name, a line with a ban entry (none when empty), then the file.
//
// The file is searched twice, read whole and read in small pieces: the matches must not
// depend on how the reads fall. Each match must be one line of the file by the line rule (after
// the relative prefix), banned paths and repeats never among them.
#include <set>
#include <string>
#include <vector>

#include "core/linereader.h"
#include "core/text.h"
#include "fuzz_input.h"
#include "match/treedata.h"

namespace kel::fuzz {
namespace {

struct Found {
  std::vector<std::string> perfect, wild;
};

Found search(MemoryPlatform& platform, size_t piece, const std::string& name, uint8_t flags,
             const nameset* bans) {
  platform.piece = piece;
  ScopedPlatform scoped(platform);
  nameset perfect, wild;
  scanTreeFile(name, "dir/tree.kel", (flags & 1) != 0, &perfect, &wild, bans, (flags & 2) != 0,
               true, (flags & 4) != 0);
  Found found;
  for (const auto& slot : perfect.array) found.perfect.push_back(slot.value_or("<empty slot>"));
  for (const auto& slot : wild.array) found.wild.push_back(slot.value_or("<empty slot>"));
  return found;
}

// The lines of the file by the line rule, each up to its first NUL byte.
std::set<std::string> linesOf(MemoryPlatform& platform) {
  platform.piece = 0;
  ScopedPlatform scoped(platform);
  LineReader in(sys().openRead("dir/tree.kel"));
  std::set<std::string> lines;
  std::string line;
  while (!in.eof()) {
    readLine(line, DD_MAXDIR, in);
    lines.insert(line.c_str());
  }
  return lines;
}

void checkList(const std::vector<std::string>& list, const std::set<std::string>& lines,
               const std::string& prefix, const nameset* bans) {
  std::set<std::string> seen;
  for (const auto& path : list) {
    check(path.rfind(prefix, 0) == 0 && lines.count(path.substr(prefix.size())) == 1,
          "every match is a line of the file");
    check(matchPathList(path, bans) < 0, "no banned path is offered");
    std::string key = path;
    for (char& c : key) c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
    check(seen.insert(key).second, "no path is offered twice");
  }
}

}  // namespace

KEL_FUZZ_TARGET(in) {
  const uint8_t flags = in.byte();
  const size_t piece = in.byte() % 64 + 1;
  const std::string name = in.line();
  const std::string ban = in.line();
  MemoryPlatform platform;
  platform.files["dir/tree.kel"] = in.rest();
  nameset bans;
  if (!ban.empty()) addToNamesetArray(ban, &bans);

  const Found whole = search(platform, 0, name, flags, &bans);
  const Found pieces = search(platform, piece, name, flags, &bans);
  check(whole.perfect == pieces.perfect && whole.wild == pieces.wild,
        "the matches do not depend on how the reads fall");
  const auto lines = linesOf(platform);
  const std::string prefix = (flags & 2) != 0 ? "dir/" : "";
  checkList(whole.perfect, lines, prefix, &bans);
  checkList(whole.wild, lines, prefix, &bans);
}

}  // namespace kel::fuzz
