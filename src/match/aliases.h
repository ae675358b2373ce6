// The alias file ("word path" per line) and appending the current directory to a data file.
#pragma once

#include <string>

#include "core/text.h"

namespace kel {

// Looks `name` up in the alias file and appends each alias's path to perfectList (wildList
// with wildOnly). A missing alias file adds nothing.
void scanAliasFile(const std::string& name, const std::string& aliasFileName,
                   nameset* perfectList, nameset* wildList, bool quiet, bool wildOnly);

// Appends the current directory (and with `parents` its ancestors, nearest first) to the file,
// confirming each line on standard output.
void addCurrentPath(const std::string& fileName, bool useHome, bool parents);

}  // namespace kel
