/*
 * Passes every open and lock of a data file through the platform and reports any refusal or lock
 * failure once on standard error, then hands the result, which may be null, back unchanged. report
 * turns a Refusal into a phrase after the shown path, and reportLock does the same for a
 * LockError. lockWait picks the wait from KEL_LOCK_WAIT or kLockWait.
 */
#include "core/datafile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/showpath.h"

namespace kel {

namespace {

// Refusal::None prints nothing, so the open functions call this whether or not the platform
// refused.
void report(const std::string& path, Refusal why, bool writing) {
  const char* reason = nullptr;
  switch (why) {
    case Refusal::None:
      return;
    case Refusal::NotRegular:
      reason = writing ? "is not a regular file, not written" : "is not a regular file, not read";
      break;
    case Refusal::NoReader:
      reason = "is a FIFO that no process reads, not written";
      break;
    case Refusal::SharedLink:
      reason = "is a symbolic link in a directory that others can write, not followed";
      break;
  }
  std::fprintf(stderr, "Kel: %s %s.\n", shownPath(path, stderr).c_str(), reason);
}

std::chrono::seconds lockWait() {
  const auto value = sys().getenv("KEL_LOCK_WAIT");
  // Only one to four digits are taken, which keeps std::stoi from overflowing: "30" waits 30
  // seconds, "9999" is cut to 3600, and "12345", "-1", "5s" or an empty value fall back to
  // kLockWait.
  if (!value || value->empty() || value->size() > 4 ||
      value->find_first_not_of("0123456789") != std::string::npos)
    return kLockWait;
  return std::chrono::seconds(std::min(std::stoi(*value), 3600));
}

// The Busy message shows `waited`, the wait that lockDataFile passed to the lock, as the time the
// other process has held the lock.
void reportLock(const std::string& path, const LockError& why, std::chrono::seconds waited) {
  const std::string file = shownPath(path, stderr);
  const std::string lockFile = shownPath(why.lockFile, stderr);
  switch (why.kind) {
    case LockError::Kind::None:
      return;
    case LockError::Kind::Busy:
      std::fprintf(stderr, "Kel: cannot lock %s: another process has held %s for %lld seconds.\n",
                   file.c_str(), lockFile.c_str(), static_cast<long long>(waited.count()));
      return;
    case LockError::Kind::Unsupported:
      std::fprintf(stderr, "Kel: cannot lock %s: the file system of %s keeps no locks.\n",
                   file.c_str(), lockFile.c_str());
      return;
    case LockError::Kind::NotRegular:
      std::fprintf(stderr, "Kel: cannot lock %s: %s is not a regular file.\n", file.c_str(),
                   lockFile.c_str());
      return;
    case LockError::Kind::NoLockFile:
      std::fprintf(stderr, "Kel: cannot lock %s: %s: %s.\n", file.c_str(), lockFile.c_str(),
                   std::strerror(why.error));
      return;
  }
}

}  // namespace

std::unique_ptr<FileLock> lockDataFile(const std::string& path) {
  LockError why;
  // The wait is read once, so the lock and its message use the same number of seconds.
  const auto wait = lockWait();
  auto lock = sys().lock(path, wait, &why);
  if (!lock) reportLock(path, why, wait);
  return lock;
}

// A null result with why still None is a failure the platform did not count as a refusal, so
// nothing is printed here.
std::unique_ptr<InputFile> openDataFile(const std::string& path) {
  Refusal why = Refusal::None;
  auto file = sys().openRead(path, &why);
  report(path, why, false);
  return file;
}

std::unique_ptr<OutputFile> appendDataFile(const std::string& path) {
  Refusal why = Refusal::None;
  auto file = sys().openAppend(path, &why);
  report(path, why, true);
  return file;
}

std::unique_ptr<OutputFile> replaceDataFile(const std::string& path, Durability durability) {
  Refusal why = Refusal::None;
  auto file = sys().openReplace(path, durability, &why);
  report(path, why, true);
  return file;
}

}  // namespace kel
