/*
 * Reads the alias file through forEachAlias, which splits each line into an alias word and a path
 * and passes only well-formed pairs to a callback. scanAliasFile uses it to add the paths whose
 * alias equals the typed name to one match list. currentPathLine checks that the current directory
 * can be stored as one line. addCurrentPath appends that line, optionally with its ancestors, to a
 * data file under the file's lock, and confirms only after the data has been committed.
 */
#include "match/aliases.h"

#include <cstdio>
#include <functional>
#include <vector>

#include "core/datafile.h"
#include "core/linereader.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/showpath.h"
#include "match/treedata.h"
#include "match/wildcard.h"

namespace kel {

namespace {

constexpr size_t kAliasMax = 255;

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether an alias's path can name a directory wherever kel runs: "/..." or "x:...".
bool usablePath(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  // Example: "c:/x" and "/x" pass; "x" and "docs" fail.
  return path[0] == '/' || (path.size() >= 2 && isLetter(path[0]) && path[1] == ':');
}

}  // namespace

bool forEachAlias(
    const std::string& aliasFileName,
    const std::function<void(const std::string& alias, const std::string& path)>& fn) {
  auto file = openDataFile(aliasFileName);
  if (!file) return false;
  LineReader in(std::move(file));
  std::string alias;
  std::string path;
  for (;;) {
    int c;
    do c = in.get();
    while (isSpaceByte(c));
    if (c < 0) break;
    alias.clear();
    // One byte past kAliasMax is still kept, so a longer alias ends up with size 256 and is
    // skipped at the check after the path is read.
    for (; c >= 0 && !isSpaceByte(c); c = in.get())
      if (alias.size() <= kAliasMax) alias += static_cast<char>(c);
    while (c == ' ' || c == '\t' || c == '\r') c = in.get();
    if (c < 0) break;
    if (c == '\n') continue;  // an alias without a path
    // Puts back the first byte of the path, so readLine reads the path whole.
    in.unget();
    if (readLine(path, DD_MAXDIR, in) >= static_cast<int>(kMaxPathLength)) {
      // Cut short, the path would name some other directory: the whole line is dropped.
      skipRestOfLine(in);
      continue;
    }
    // Checked only after the path is read, so a rejected line is still consumed and the next loop
    // starts on a fresh line.
    if (alias.size() > kAliasMax || !usablePath(path)) continue;
    fn(alias, path);
  }
  // True even when no line qualified; false only when the file could not be opened.
  return true;
}

void scanAliasFile(const std::string& name, const std::string& aliasFileName, nameset* perfectList,
                   nameset* wildList, bool quiet, bool wildOnly) {
  // Example: "/docs" and "docs" both look up the alias "docs".
  const std::string key = !name.empty() && name[0] == '/' ? name.substr(1) : name;
  nameset* target = wildOnly ? wildList : perfectList;
  forEachAlias(aliasFileName, [&](const std::string& alias, const std::string& path) {
    // The alias must equal the key byte for byte, while repeats are found with letters folded.
    if (alias != key || inNameset(path, target)) return;
    if (!quiet) std::printf("%s\n", shownPath(path, stdout).c_str());
    addToNamesetArray(path, target);
  });
}

std::optional<std::string> currentPathLine(bool useHome) {
  auto path = currentPathUncut(useHome);
  if (!path) {
    std::fputs("Kel: error: cannot read the current directory.\n", stderr);
  } else if (path->size() > kMaxPathLength) {
    std::fprintf(stderr, "Kel: error: %s is longer than %zu characters, not added.\n",
                 shownPath(*path, stderr).c_str(), kMaxPathLength);
  } else if (path->find_first_of("\n\r") != std::string::npos) {
    std::fprintf(stderr, "Kel: error: %s holds a line break, not added.\n",
                 shownPath(*path, stderr).c_str());
  } else {
    return path;
  }
  return std::nullopt;
}

bool addCurrentPath(const std::string& fileName, bool useHome, bool parents, bool asPattern) {
  auto path = currentPathLine(useHome);
  if (!path) return false;
  // The lock lives until the function returns, so the write, the commit and the confirmations all
  // happen under it. A failed lock is reported like a failed open.
  const auto lock = lockDataFile(fileName);
  auto out = lock ? appendDataFile(fileName) : nullptr;
  if (!out) {
    std::fprintf(stderr, "Kel: error opening file %s for write.\n",
                 shownPath(fileName, stderr).c_str());
    return false;
  }
  std::vector<std::string> lines{*path};
  if (parents) {
    std::string up = *path;
    // Example: "/a/b/c" gives "/a/b/c", "/a/b", "/a"; cutting "/a" leaves "" with no slash, so the
    // loop stops. "c:/a" stops at "c:" and adds nothing more.
    for (auto slash = up.rfind('/'); slash != std::string::npos; slash = up.rfind('/')) {
      up.resize(slash);
      if (up.find('/') == std::string::npos) break;
      lines.push_back(up);
    }
  }
  std::string data;
  for (const auto& line : lines) data += (asPattern ? literalPattern(line) : line) + "\n";
  // One write, so the lines arrive whole; nothing is confirmed that did not reach the file.
  bool ok = out->write(data);
  // Commit runs even after a failed write, and either failure leads to the error message.
  ok = out->commit() && ok;
  if (!ok) {
    std::fprintf(stderr, "Kel: error writing file %s\n", shownPath(fileName, stderr).c_str());
    return false;
  }
  // Runs only after a successful commit, so every confirmed line is in the file.
  for (const auto& line : lines)
    std::printf("Kel: %s added to file %s\n", shownPath(line, stdout).c_str(),
                shownPath(fileName, stdout).c_str());
  return true;
}

}  // namespace kel
