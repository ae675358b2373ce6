#include "core/datafile.h"

#include <cstdio>

#include "core/showpath.h"

namespace kel {

namespace {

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

}  // namespace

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

std::unique_ptr<OutputFile> replaceDataFile(const std::string& path) {
  Refusal why = Refusal::None;
  auto file = sys().openReplace(path, &why);
  report(path, why, true);
  return file;
}

}  // namespace kel
