#include "core/paths.h"

#include "core/platform.h"

namespace kel {

namespace {

// One pass of the cleaning. True when the output ran into the buffer's end with input left.
bool cleanOnce(std::string& path, size_t size) {
  const bool backslash = sys().backslashIsSeparator();
  auto isSep = [backslash](char c) { return c == '/' || (backslash && c == '\\'); };
  const size_t limit = size - 1;
  const size_t n = path.size();
  std::string out;
  out.reserve(std::min(n, limit) + 2);

  size_t i = 0;
  bool drive = false;
  if (hasDrivePrefix(path)) {
    out += static_cast<char>(foldByte(static_cast<unsigned char>(path[0])));
    out += ':';
    drive = true;
    i = 2;
  }
  if (i < n) {
    if (isSep(path[i])) {
      out += '/';
      ++i;
    } else if (path[i] == '.' && i + 1 == n) {
      return false;
    } else if (path[i] == '.' && isSep(path[i + 1])) {
      out += "./";
      i += 2;
    }
  }
  while (i < n && out.size() < limit) {
    if (isSep(path[i])) {
      ++i;
    } else if (path[i] == '.' && (i + 1 == n || isSep(path[i + 1]))) {
      ++i;
    } else {
      if (!out.empty() && out.back() != '/') out += '/';
      while (i < n && !isSep(path[i]) && out.size() < limit) out += path[i++];
    }
  }
  if (drive && out.size() == 2) out += '/';
  if (out.empty()) out.assign(1, '/');
  const bool cut = i < n || out.size() > limit;
  if (out.size() > limit) out.resize(limit);
  path = std::move(out);
  return cut;
}

}  // namespace

void kel_fixpath(std::string& path, size_t size) {
  if (size < 2) return;
  // A path cut at the buffer's end may end in a "/" or a "." component; cleaning what is left
  // once more makes it a cleaned path again.
  if (cleanOnce(path, size)) cleanOnce(path, size);
}

void changeDisk(std::string& path, bool useHome) {
  if (!hasDrivePrefix(path)) return;
  int drive = foldByte(static_cast<unsigned char>(path[0])) - 'a';
  sys().setdisk(drive);
  if (sys().getdisk() != drive) return;
  if (useHome) return;
  path.erase(0, 2);
  if (path.empty()) path.assign(1, '/');
}

void stripDrive(std::string& path, bool useHome) {
  if (useHome) return;
  auto slash = path.find('/');
  if (slash != std::string::npos) path.erase(0, slash);
}

std::string storedPath(std::string path, bool useHome) {
  kel_fixpath(path, path.size() + 2);
  stripDrive(path, useHome);
  return path;
}

std::optional<std::string> currentPathUncut(bool useHome) {
  auto cwd = sys().getcwd();
  if (!cwd) return std::nullopt;
  return storedPath(std::move(*cwd), useHome);
}

std::string currentPath(bool useHome, size_t size) {
  auto cwd = sys().getcwd();
  if (!cwd) return {};
  std::string path = *cwd;
  if (path.size() > size - 1) path.resize(size - 1);
  kel_fixpath(path, size);
  stripDrive(path, useHome);
  return path;
}

}  // namespace kel
