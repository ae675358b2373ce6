// Files to remove, and a full screen to give back, when the run is interrupted (SIGINT, SIGTERM,
// SIGHUP).
//
// While anything is registered, those signals (unless ignored or handled by someone else) are
// caught: the handler gives a held screen back, removes what is registered and ends the process
// by the same signal, so the caller sees an ordinary interruption. When nothing is registered
// any more the actions are the defaults again.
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

// While a full screen is up. `restore` gives the terminal back; it is called from the signal
// handler before SIGTERM or SIGHUP end the process, so it may only do what a handler may. SIGINT
// (Ctrl-C) does not end the process meanwhile: it is noted for takeScreenInterrupt and breaks
// off a blocking read, so the screen can take it as a key. One screen at a time.
using ScreenRestore = void (*)();
void holdScreen(ScreenRestore restore);
void releaseScreen();
// Whether SIGINT arrived since the last call while a screen was held.
bool takeScreenInterrupt();

}  // namespace kel
