// Building tree-data files by walking the disk.
#pragma once

#include <string>

#include "core/platform.h"
#include "core/text.h"

namespace kel {

// Walks the tree below `startPath` into `treeFileName` (replacing it, or appending with
// `append`; relative paths with `relative`). Both strings are cleaned in place; `treeFileName`
// becomes the fallback file when the scan had to write one in a temporary directory. A
// replacement appears only when the whole scan was written; on any failure the old file stays
// and a "Kel: " message says why. The walk runs without the file's lock; the lock is taken only
// to finish the file, and a replacement then also keeps the lines that other runs appended to
// the old file while the walk ran. The current directory is the same afterwards. True when the
// tree file (or its fallback) was written.
bool scanDisk(std::string& startPath, std::string& treeFileName, bool relative, bool append,
              bool useHome, const nameset* excludeList);

// Writes one line per directory of the tree at `directory` to `out`, depth first, each
// directory before those below it, the start first: the directory's path (without its drive
// prefix unless `useHome`) from character `offset` on. `directory` must be a full path in the
// stored form of the platform's current directory. Left out, each with everything below it:
// directories in `excludeList`, directories that cannot be read, symbolic links, names holding
// a line feed or carriage return, and paths longer than DD_MAXDIR - 1 characters. While it runs
// on a terminal, standard error shows a live count of the directories written, erased at the
// end. Stops at the first failed write; `out` then reports the failure on commit.
void findDirs(const std::string& directory, size_t offset, OutputFile& out, bool useHome,
              const nameset* excludeList);

}  // namespace kel
