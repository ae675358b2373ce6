/*
 * Keeps the process-wide state that the signal handler reads: eight temporary-file slots, one
 * empty-file path and a screen restore function. `registered` counts the holds; the first retain
 * installs onInterrupt for SIGINT, SIGTERM and SIGHUP where their action is still the default, and
 * the last unretain puts the defaults back. holdScreen also replaces SIGINT with a handler that
 * only sets a flag, saving the action it replaces for releaseScreen. The handler reads only
 * atomics, or the buffer filled before its flag is set.
 */
#include "core/interrupt.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iterator>

namespace kel {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSlots = 8;

std::atomic<const char*> tempFiles[kSlots] = {};
// Written before it is registered and only read by the handler afterwards.
char emptyFile[4096];
std::atomic<bool> emptyFileSet{false};
int registered = 0;
bool caught[std::size(kSignals)] = {};

std::atomic<ScreenRestore> screenRestore{nullptr};
std::atomic<bool> screenInterrupted{false};
struct sigaction interruptBeforeScreen;
bool interruptTaken = false;

// The screen is given back first, then the files are removed, and last the signal is raised again
// so the process ends by it. The empty file is removed only while lstat still sees an empty
// regular file.
extern "C" void onInterrupt(int sig) {
  if (ScreenRestore restore = screenRestore.exchange(nullptr)) restore();
  for (auto& slot : tempFiles) {
    if (const char* path = slot.load()) ::unlink(path);
  }
  struct stat st;
  if (emptyFileSet.load() && ::lstat(emptyFile, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
    ::unlink(emptyFile);
  // SA_RESETHAND has made the action the default again.
  ::raise(sig);
}

void catchSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction now;
    caught[i] = false;
    // Signals that are ignored or already handled elsewhere are left alone; `caught` marks only
    // the ones set here, so restoreSignals resets only those.
    if (::sigaction(kSignals[i], nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
    struct sigaction mine = {};
    mine.sa_handler = onInterrupt;
    mine.sa_flags = SA_RESETHAND;
    sigemptyset(&mine.sa_mask);
    caught[i] = ::sigaction(kSignals[i], &mine, nullptr) == 0;
  }
}

void restoreSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (caught[i]) ::signal(kSignals[i], SIG_DFL);
    caught[i] = false;
  }
}

void retain() {
  if (registered++ == 0) catchSignals();
}

// Each successful holdTempFile, each holdScreen and the one accepted removeEmptyFileOnInterrupt
// retain once. Only the first two have a release, so the empty-file hold lasts for the run.
void unretain() {
  if (--registered == 0) restoreSignals();
}

extern "C" void onScreenInterrupt(int) { screenInterrupted.store(true); }

}  // namespace

int holdTempFile(const char* path) {
  for (int i = 0; i < kSlots; ++i) {
    const char* expected = nullptr;
    // Takes the first empty slot; its index is the handle.
    if (tempFiles[i].compare_exchange_strong(expected, path)) {
      retain();
      return i;
    }
  }
  return -1;
}

void releaseTempFile(int handle) {
  // A handle of -1 from a failed hold does nothing here, matching the retain it never made.
  if (handle < 0 || handle >= kSlots) return;
  tempFiles[handle].store(nullptr);
  unretain();
}

// retain runs first, so SIGINT may already have onInterrupt. That action is saved here and put
// back by releaseScreen before unretain, so the last unretain can reset SIGINT to the default.
void holdScreen(ScreenRestore restore) {
  screenRestore.store(restore);
  screenInterrupted.store(false);
  retain();
  // Without SA_RESTART, so that a read waiting for a key returns at once.
  struct sigaction now;
  interruptTaken = false;
  if (::sigaction(SIGINT, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
  struct sigaction mine = {};
  mine.sa_handler = onScreenInterrupt;
  sigemptyset(&mine.sa_mask);
  // Without SA_RESETHAND, so every Ctrl-C sets the flag until releaseScreen.
  interruptTaken = ::sigaction(SIGINT, &mine, &interruptBeforeScreen) == 0;
}

void releaseScreen() {
  if (interruptTaken) ::sigaction(SIGINT, &interruptBeforeScreen, nullptr);
  interruptTaken = false;
  screenRestore.store(nullptr);
  screenInterrupted.store(false);
  unretain();
}

bool takeScreenInterrupt() { return screenInterrupted.exchange(false); }

void removeEmptyFileOnInterrupt(const std::string& path) {
  // Only the first path is kept, and it must fit with its terminating NUL.
  if (emptyFileSet.load() || path.empty() || path.size() >= sizeof emptyFile) return;
  std::memcpy(emptyFile, path.c_str(), path.size() + 1);
  // Set only after the copy, so the handler never sees a partly written path.
  emptyFileSet.store(true);
  retain();
}

}  // namespace kel
