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

extern "C" void onInterrupt(int sig) {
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

void unretain() {
  if (--registered == 0) restoreSignals();
}

}  // namespace

int holdTempFile(const char* path) {
  for (int i = 0; i < kSlots; ++i) {
    const char* expected = nullptr;
    if (tempFiles[i].compare_exchange_strong(expected, path)) {
      retain();
      return i;
    }
  }
  return -1;
}

void releaseTempFile(int handle) {
  if (handle < 0 || handle >= kSlots) return;
  tempFiles[handle].store(nullptr);
  unretain();
}

void removeEmptyFileOnInterrupt(const std::string& path) {
  if (emptyFileSet.load() || path.empty() || path.size() >= sizeof emptyFile) return;
  std::memcpy(emptyFile, path.c_str(), path.size() + 1);
  emptyFileSet.store(true);
  retain();
}

}  // namespace kel
