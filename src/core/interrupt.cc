#include "core/interrupt.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace kel {

namespace {

// Written before the handlers are installed and only read by them.
char emptyFileToRemove[4096];

extern "C" void onInterrupt(int sig) {
  struct stat st;
  if (emptyFileToRemove[0] != '\0' && ::lstat(emptyFileToRemove, &st) == 0 &&
      S_ISREG(st.st_mode) && st.st_size == 0)
    ::unlink(emptyFileToRemove);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void removeEmptyFileOnInterrupt(const std::string& path) {
  if (path.empty() || path.size() >= sizeof emptyFileToRemove) return;
  std::memcpy(emptyFileToRemove, path.c_str(), path.size() + 1);
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal the caller chose to ignore stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace kel
