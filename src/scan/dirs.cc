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

// Removes everything inside `dir`: its files (and links, as entries) first, then each
// subdirectory's contents and the subdirectory itself, reporting each entry that stays. False
// when anything stayed.
bool removeTreeAt(DirHandle& dir) {
  auto entries = dir.entries();
  if (!entries) return false;
  bool complete = true;
  for (const auto& e : *entries) {
    if (!e.isDir && dir.removeFile(e.name) != 0) {
      complete = false;
      std::fprintf(stderr, "Kel: Cannot remove file: %s\n", shownPath(e.name, stderr).c_str());
    }
  }
  for (const auto& e : *entries) {
    if (!e.isDir) continue;
    auto child = dir.openDir(e.name);
    std::optional<FileId> id;
    if (child) {
      if (!removeTreeAt(*child)) complete = false;
      id = child->id();
    }
    if (dir.removeDir(e.name, id) != 0) {
      complete = false;
      std::fprintf(stderr, "Kel: Cannot remove directory: %s\n", shownPath(e.name, stderr).c_str());
    }
  }
  return complete;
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
  // The directory is held open from here on: whatever happens to the path while the question
  // waits, what goes is the directory that was named and shown. A symbolic link is not the
  // directory it points to: removing through it would take the target away.
  auto dir = sys().openDir(path);
  if (!dir) {
    std::fprintf(stderr, "Kel: %s is not a directory.\n", shownPath(path, stderr).c_str());
    return false;
  }
  // A path too long for a buffer would be cut, and a cut path may name another directory.
  if (auto full = dir->path()) {
    std::string stored = storedPath(std::move(*full), useHome);
    if (stored.size() <= kMaxPathLength) path = std::move(stored);
  }
  // The root is known by what it is, however it was spelled: "/..", a ".." from a directory
  // that no longer exists, another mount of it.
  const auto root = sys().fileId("/");
  const bool atRoot = isRoot(path) || !root || dir->id() == *root;
  const auto slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

  if (recursive) {
    if (atRoot) {
      std::fprintf(stderr, "Kel: Will not remove the root directory %s\n",
                   shownPath(path, stderr).c_str());
      return false;
    }
    if (!confirmRemoval(path)) return true;
    removeTreeAt(*dir);
    const bool removed = dir->removeSelf(name) == 0;
    if (!removed)
      std::fprintf(stderr, "Kel: Cannot remove directory: %s\n", shownPath(path, stderr).c_str());
    return cleanTreeFile(treeFileName, path) && removed;
  }
  if (atRoot || dir->removeSelf(name) != 0) {
    std::fprintf(stderr, "Kel: Cannot remove directory: %s\n", shownPath(path, stderr).c_str());
    return false;
  }
  std::printf("Kel: Removed directory: %s\n", shownPath(path, stdout).c_str());
  return cleanTreeFile(treeFileName, path);
}

bool removeTree(const std::string& directory) {
  auto dir = sys().openDir(directory);
  return dir && removeTreeAt(*dir);
}

}  // namespace kel
