// Files to remove when the run is interrupted (SIGINT, SIGTERM, SIGHUP).
//
// While anything is registered, those signals (unless ignored or handled by someone else) are
// caught: the handler removes what is registered and ends the process by the same signal, so
// the caller sees an ordinary interruption. When nothing is registered any more the actions are
// the defaults again, so whatever is set up later (a curses screen) finds them as they were.
#pragma once

#include <string>

namespace kel {

// Registers the temporary file of a replacement in progress; `path` must stay valid until
// releaseTempFile. Returns a handle, or -1 when every slot is taken (nothing is then removed).
int holdTempFile(const char* path);
void releaseTempFile(int handle);

// Removes `path` on interruption when it is then an empty regular file: the hand-off file the
// shell created for this run, which an interrupted run never fills. Holds for the whole run.
void removeEmptyFileOnInterrupt(const std::string& path);

}  // namespace kel
