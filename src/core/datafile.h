// Opening kel's data files through the platform in force, with the one message for a file that
// the platform refuses (see Refusal): "Kel: ", the path and the reason, on standard error. A
// refused file counts as one that cannot be opened, so the caller's own message for that follows.
#pragma once

#include <memory>
#include <string>

#include "core/platform.h"

namespace kel {

std::unique_ptr<InputFile> openDataFile(const std::string& path);
std::unique_ptr<OutputFile> appendDataFile(const std::string& path);
std::unique_ptr<OutputFile> replaceDataFile(const std::string& path);

}  // namespace kel
