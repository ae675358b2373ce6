#include "core/paths.h"

#include "core/platform.h"

namespace kel {

namespace {

// Whether cleaning would leave the path as it is: no drive, components joined by single "/" after
// an optional leading one, none of them ".", and no "/" at the end. Most lines of a tree-data file
// are like that.
bool alreadyClean(const std::string& path, size_t limit, bool backslash) {
  const size_t n = path.size();
  if (n == 0 || n > limit || hasDrivePrefix(path)) return false;
  if (backslash && path.find('\\') != std::string::npos) return false;
  if (n == 1) return path[0] != '.';
  const char* p = path.data();
  // Doubled separators and "." components, tested without branches so the loop runs wide.
  unsigned bad = (p[0] == '.') & (p[1] == '/');
  bad |= (p[n - 1] == '/') | ((p[n - 1] == '.') & (p[n - 2] == '/'));
  bad |= (p[0] == '/') & (p[1] == '/');
  for (size_t i = 2; i < n; ++i)
    bad |= (p[i] == '/') & ((p[i - 1] == '/') | ((p[i - 1] == '.') & (p[i - 2] == '/')));
  return bad == 0;
}

// One pass of the cleaning. True when the output ran into the buffer's end with input left.
bool cleanOnce(std::string& path, size_t size, bool backslash) {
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
  const bool backslash = sys().backslashIsSeparator();
  if (alreadyClean(path, size - 1, backslash)) return;
  // A path cut at the buffer's end may end in a "/" or a "." component; cleaning what is left
  // once more makes it a cleaned path again.
  if (cleanOnce(path, size, backslash)) cleanOnce(path, size, backslash);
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
