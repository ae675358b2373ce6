// Building tree-data files by walking the disk.
#pragma once

#include <string>

#include "core/text.h"

namespace kel {

// Walks the tree below `startPath` into `treeFileName` (replacing it, or appending with
// `append`; relative paths with `relative`). Both strings are cleaned in place; `treeFileName`
// becomes the fallback file when the scan had to write one in a temporary directory.
void scanDisk(std::string& startPath, std::string& treeFileName, bool relative, bool append,
              bool useHome, const nameset* excludeList);

}  // namespace kel
