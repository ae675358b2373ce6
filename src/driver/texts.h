// The fixed texts: usage, version and licence, all on standard output.
#pragma once

namespace kel {

inline constexpr const char* kVersion = "3.1.1";
inline constexpr const char* kVersionDate = "May 20 2003";

void printUsage();
void printVersion();
void printLicence();

}  // namespace kel
