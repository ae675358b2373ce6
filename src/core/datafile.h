// Opening kel's data files through the platform in force, with the one message for a file that
// the platform refuses (see Refusal): "Kel: ", the path and the reason, on standard error. A
// refused file counts as one that cannot be opened, so the caller's own message for that follows.
//
// Every change of a data file is made under its lock (lockDataFile), so that runs at the same
// time lose nothing: an append opens the file only once the lock is held, and a rewrite reads
// what it rewrites only once the lock is held.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/platform.h"

namespace kel {

std::unique_ptr<InputFile> openDataFile(const std::string& path);
std::unique_ptr<OutputFile> appendDataFile(const std::string& path);
// Tree-data files are Synced: a rescan or a clean-up is worth waiting for. The stack and the
// hand-off file are Unsynced: a jump must not wait on the disk for them.
std::unique_ptr<OutputFile> replaceDataFile(const std::string& path, Durability durability);

// How long a run waits for the lock of a data file that another run holds, unless the
// environment variable KEL_LOCK_WAIT gives another number of seconds (0 to 3600). That is a
// testing aid: tests that race many runs on a loaded machine wait longer, so that what they test
// is that nothing is lost, not how fast the machine is.
inline constexpr std::chrono::seconds kLockWait{5};

// Takes the lock of the data file `path` (see Platform::lock), waiting at most as long as said
// above. Null after "Kel: cannot lock <path>: <reason>." on standard error; the caller's own
// message for a file it could not write follows, and the file is left alone.
std::unique_ptr<FileLock> lockDataFile(const std::string& path);

}  // namespace kel
