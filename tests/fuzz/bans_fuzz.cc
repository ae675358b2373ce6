// The ban file reader on any file, and ban lines written for a directory. Input: a line with a
// directory P, a line with another path Q, then the ban file.
//
// Every entry read is a cleaned path. P's ban line, as -b writes it, bans P and what lies
// below it and nothing else, whatever characters P's name holds: alone it bans Q exactly when Q
// is P or lies below it (letters folded), and added to any file it bans P.
#include <string>

#include "core/paths.h"
#include "core/text.h"
#include "fuzz_input.h"
#include "match/treedata.h"
#include "match/wildcard.h"

namespace kel::fuzz {
namespace {

const char* const kFile = "ban.kel";

bool bans(MemoryPlatform& platform, const std::string& content, const std::string& path) {
  platform.files[kFile] = content;
  nameset list;
  readPathFile(kFile, &list);
  for (const auto& slot : list.array) {
    check(slot.has_value() && !slot->empty(), "every ban entry holds a path");
    check(slot->size() <= kMaxPathLength, "a ban entry fits a path buffer");
    std::string again = *slot;
    kel_fixpath(again);
    check(again == *slot, "every ban entry is cleaned");
  }
  return matchPathList(path, &list) >= 0;
}

}  // namespace

KEL_FUZZ_TARGET(in) {
  std::string p = in.line();
  std::string q = in.line().c_str();
  const std::string file = in.rest();
  MemoryPlatform platform;
  ScopedPlatform scoped(platform);

  bans(platform, file, q);

  // P as kel holds the current directory: cleaned, one line, no NUL byte, and short enough
  // that its escaped line still fits a line of the file.
  kel_fixpath(p);
  if (p.find_first_of(std::string("\r\0", 2)) != std::string::npos) return;
  const std::string line = literalPattern(p);
  if (line.size() > kMaxPathLength) return;

  std::string prefix = file;
  if (!prefix.empty() && prefix.back() != '\n') prefix += '\n';
  check(bans(platform, prefix + line + "\n", p), "a banned directory is banned");
  check(bans(platform, prefix + line + "\n", p + "/below"), "what lies below it is banned");

  const bool covered =
      equalFolded(q, p) || (q.size() > p.size() && equalFolded(q.substr(0, p.size() + 1), p + "/"));
  check(bans(platform, line + "\n", q) == covered,
        "a ban line covers its directory, what lies below it, and nothing else");
}

}  // namespace kel::fuzz
