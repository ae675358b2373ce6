// Directory names for completing a typed name on the command line, taken from kel's index.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace kel {

// The names that complete `typed`: the distinct last components of the paths listed in the
// tree-data files `treeFiles` (absolute form, one path per line, read by the line rule), leaving
// out paths that `banList` covers, then the words of the alias file; each name once, in the order
// first met. A name completes the text when it begins with it, ASCII letters folded as the
// search folds them by default; the text is taken literally (a "*" in it is a star). Files
// that cannot be opened add nothing; the root's empty last component is no name.
std::vector<std::string> completeNames(std::string_view typed,
                                       const std::vector<std::string>& treeFiles,
                                       const std::string& aliasFile, const nameset* banList);

}  // namespace kel
