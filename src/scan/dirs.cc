// Making and removing directories, with the main tree-data file kept in step.
#include "scan/dirs.h"

#include <cstdio>
#include <optional>

#include "core/paths.h"
#include "core/platform.h"
#include "core/showpath.h"
#include "match/aliases.h"
#include "scan/treefile.h"

namespace kel {

namespace {

// Whether `path` names the root of the file system or of a drive.
bool isRoot(const std::string& path) {
  return path == "/" || (path.size() == 3 && path[1] == ':' && path[2] == '/');
}

// Asks whether to remove `path` and everything in it until the answer begins with y or n.
// End of input declines.
bool confirmRemoval(const std::string& path) {
  for (;;) {
    std::printf("Kel: Recursively remove %s  Are you sure? y/n :", shownPath(path, stdout).c_str());
    std::fflush(stdout);
    int answer = std::getchar();
    int c = answer;
    while (c != '\n' && c != EOF) c = std::getchar();
    if (answer == 'y' || answer == 'Y') return true;
    if (answer == 'n' || answer == 'N') return false;
    if (c == EOF) {
      std::putchar('\n');
      return false;
    }
  }
}

}  // namespace

bool makeDir(std::string& path, const std::string& treeFileName, bool useHome) {
  kel_fixpath(path);
  changeDisk(path, useHome);
  if (sys().mkdir(path) != 0) {
    std::fprintf(stderr, "Kel: Cannot create directory %s\n", shownPath(path, stderr).c_str());
    return false;
  }
  const auto saved = sys().getcwd();
  if (!saved) return false;
  const bool recorded = sys().chdir(path) == 0 && addCurrentPath(treeFileName, useHome, false);
  sys().chdir(*saved);
  return recorded;
}

bool removeDir(std::string& path, const std::string& treeFileName, bool recursive, bool useHome) {
  kel_fixpath(path);
  changeDisk(path, useHome);
  // A symbolic link is not the directory it points to: removing through it would take the
  // target away.
  if (sys().lstat(path) != PathKind::Directory) {
    std::fprintf(stderr, "Kel: %s is not a directory.\n", shownPath(path, stderr).c_str());
    return false;
  }
  const auto saved = sys().getcwd();
  if (saved) {
    std::optional<std::string> full;
    if (sys().chdir(path) == 0) full = currentPathUncut(useHome);
    sys().chdir(*saved);
    // A path too long for a buffer would be cut, and a cut path may name another directory.
    if (full && full->size() <= kMaxPathLength) path = *full;
  }

  if (recursive) {
    if (isRoot(path)) {
      std::fprintf(stderr, "Kel: Will not remove the root directory %s\n",
                   shownPath(path, stderr).c_str());
      return false;
    }
    if (!confirmRemoval(path)) return true;
    removeTree(path);
    bool removed = sys().rmdir(path) == 0;
    if (!removed)
      std::fprintf(stderr, "Kel: Cannot remove directory: %s\n", shownPath(path, stderr).c_str());
    return cleanTreeFile(treeFileName, path) && removed;
  }
  if (sys().rmdir(path) != 0) {
    std::fprintf(stderr, "Kel: Cannot remove directory: %s\n", shownPath(path, stderr).c_str());
    return false;
  }
  std::printf("Kel: Removed directory: %s\n", shownPath(path, stdout).c_str());
  return cleanTreeFile(treeFileName, path);
}

bool removeTree(const std::string& directory) {
  bool complete = true;
  const bool opened =
      sys().removeContents(directory, [&complete](const std::string& name, bool isDir) {
        complete = false;
        std::fprintf(stderr,
                     isDir ? "Kel: Cannot remove directory: %s\n" : "Kel: Cannot remove file: %s\n",
                     shownPath(name, stderr).c_str());
      });
  return opened && complete;
}

}  // namespace kel
