// Files to remove when the run is interrupted (Ctrl-C, hang-up, termination).
//
// The handlers remove what is registered and then end the program by the same signal, so the
// caller sees an ordinary interruption. Registration is cheap and meant for a handful of paths.
#pragma once

#include <string>

namespace kel {

// Removes `path` on interruption when it is then an empty regular file: the hand-off file the
// shell created for this run, which an interrupted run never fills.
void removeEmptyFileOnInterrupt(const std::string& path);

}  // namespace kel
