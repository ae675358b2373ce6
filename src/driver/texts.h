// The fixed texts: usage, version and licence, all on standard output.
#pragma once

#include <string_view>

namespace kel {

inline constexpr const char* kVersion = "3.1.1";
inline constexpr const char* kVersionDate = "May 20 2003";

void printUsage();
void printVersion();
void printLicence();

// Prints every option that begins with `typed`, a tab and a short description, one per line:
// the candidates for completing an option word.
void printOptionCandidates(std::string_view typed);

}  // namespace kel
