#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/interrupt.h"
#include "core/platform.h"

namespace kel {

namespace {

PosixPlatform& defaultPlatform() {
  static PosixPlatform platform;
  return platform;
}

Platform* current = nullptr;

// Closes a descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  long read(char* buf, size_t n) override {
    for (;;) {
      ssize_t r = ::read(fd_.get(), buf, n);
      if (r < 0 && errno == EINTR) continue;
      return static_cast<long>(r);
    }
  }

 private:
  Fd fd_;
};

// Buffers writes and hands them to the kernel in large, line-aligned pieces (callers write
// whole lines).
class BufferedOutput : public OutputFile {
 public:
  explicit BufferedOutput(int fd) : fd_(fd) {}
  bool write(std::string_view data) override {
    if (failed_) return false;
    buffer_.append(data);
    if (buffer_.size() >= kFlushAt) drain();
    return !failed_;
  }

 protected:
  static constexpr size_t kFlushAt = 1 << 18;
  // Hands the buffer to the kernel.
  virtual void drain() { flush(); }
  // False when the buffer could not be written whole.
  bool flush() {
    bool ok = failed_ || buffer_.empty() || writeAll(fd_.get(), buffer_.data(), buffer_.size());
    if (!ok) failed_ = true;
    buffer_.clear();
    return ok;
  }
  Fd fd_;
  bool failed_ = false;
  std::string buffer_;
};

// Appends whole lines only: when a piece cannot be written whole (a full disk), the file is cut
// back to where that piece began.
class AppendFile : public BufferedOutput {
 public:
  using BufferedOutput::BufferedOutput;
  bool commit() override {
    drain();
    int fd = fd_.release();
    if (fd >= 0 && ::close(fd) != 0) failed_ = true;
    return !failed_;
  }

 protected:
  void drain() override {
    if (failed_ || buffer_.empty()) return;
    struct stat st;
    bool sizeKnown = ::fstat(fd_.get(), &st) == 0;
    // The failure stands whether or not the file could be cut back.
    if (!flush() && sizeKnown && ::ftruncate(fd_.get(), st.st_size) != 0) return;
  }
};

class ReplaceFile : public BufferedOutput {
 public:
  ReplaceFile(int fd, std::string temp, std::string target, mode_t mode)
      : BufferedOutput(fd), temp_(std::move(temp)), target_(std::move(target)), mode_(mode) {
    pending_ = holdTempFile(temp_.c_str());
  }
  ~ReplaceFile() override {
    if (!done_) ::unlink(temp_.c_str());
    releaseTempFile(pending_);
  }
  bool commit() override {
    if (done_) return !failed_;
    flush();
    if (!failed_ && ::fchmod(fd_.get(), mode_) != 0) failed_ = true;
    if (!failed_ && ::fsync(fd_.get()) != 0) failed_ = true;
    int fd = fd_.release();
    if (::close(fd) != 0) failed_ = true;
    if (!failed_ && ::rename(temp_.c_str(), target_.c_str()) != 0) failed_ = true;
    if (failed_) ::unlink(temp_.c_str());
    done_ = true;
    releaseTempFile(pending_);
    pending_ = -1;
    return !failed_;
  }

 private:
  std::string temp_;
  std::string target_;
  mode_t mode_;
  bool done_ = false;
  int pending_ = -1;
};

// The file a replacement of `path` must take the place of: a symbolic link's final target.
std::string replacementTarget(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string link(PATH_MAX, '\0');
    ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n <= 0) break;
    link.resize(static_cast<size_t>(n));
    if (link[0] != '/') {
      auto slash = target.rfind('/');
      if (slash != std::string::npos) link = target.substr(0, slash + 1) + link;
    }
    target = link;
  }
  return target;
}

std::string directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Calls fn(name, isDir) for each entry of the directory open as `fd`, "." and ".." left out,
// in the order the file system lists them. `buf` is scratch space for raw directory entries.
// The entry type is trusted (a symbolic link is no directory); only a file system that does not
// report it costs an fstatat.
template <typename Fn>
void forEachEntry(int fd, std::vector<char>& buf, Fn fn) {
  for (;;) {
    ssize_t n = ::getdents64(fd, buf.data(), buf.size());
    if (n <= 0) return;
    for (ssize_t off = 0; off < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buf.data() + off);
      off += d->d_reclen;
      const char* name = d->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      bool isDir = d->d_type == DT_DIR;
      if (d->d_type == DT_UNKNOWN) {
        struct stat st;
        isDir = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      fn(name, isDir);
    }
  }
}

// Names of the directory open as `fd`'s subdirectories, appended to `names` NUL-terminated.
void readSubdirectories(int fd, std::string& names, std::vector<char>& buf) {
  forEachEntry(fd, buf, [&names](const char* name, bool isDir) {
    if (isDir) names.append(name, std::strlen(name) + 1);
  });
}

// Every entry of the directory open as `fd`.
std::vector<DirEntry> entriesOf(int fd) {
  std::vector<DirEntry> entries;
  std::vector<char> buf(1 << 15);
  forEachEntry(fd, buf, [&entries](const char* name, bool isDir) {
    entries.push_back({name, isDir});
  });
  return entries;
}

// A directory of the walk whose subdirectories are being visited.
struct WalkLevel {
  int fd;            // the directory, open; children are opened relative to it
  size_t pathSize;   // length of its path
  size_t namesFrom;  // where its subdirectory names begin in the shared name store
  size_t next;       // the next name to visit
  size_t namesTo;    // where its names end
};

// The directories of the walk still open, closed on every way out.
struct WalkLevels {
  WalkLevels() = default;
  WalkLevels(const WalkLevels&) = delete;
  WalkLevels& operator=(const WalkLevels&) = delete;
  ~WalkLevels() {
    for (const auto& level : open) ::close(level.fd);
  }
  std::vector<WalkLevel> open;
};

void removeContentsAt(int dirFd, const RemoveFailure& failed) {
  Fd fd(dirFd);
  std::vector<DirEntry> entries = entriesOf(fd.get());
  for (const auto& e : entries) {
    if (!e.isDir && ::unlinkat(fd.get(), e.name.c_str(), 0) != 0) failed(e.name, false);
  }
  for (const auto& e : entries) {
    if (!e.isDir) continue;
    int child = ::openat(fd.get(), e.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child >= 0) removeContentsAt(child, failed);
    if (::unlinkat(fd.get(), e.name.c_str(), AT_REMOVEDIR) != 0) failed(e.name, true);
  }
}

}  // namespace

Platform& sys() { return current != nullptr ? *current : defaultPlatform(); }

ScopedPlatform::ScopedPlatform(Platform& p) : previous_(current) { current = &p; }
ScopedPlatform::~ScopedPlatform() { current = previous_; }

std::optional<std::string> PosixPlatform::getenv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> PosixPlatform::getcwd() {
  std::string buf(PATH_MAX, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) return std::nullopt;
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

int PosixPlatform::chdir(const std::string& path) { return ::chdir(path.c_str()); }

int PosixPlatform::getdisk() { return -1; }

void PosixPlatform::setdisk(int) {}

bool PosixPlatform::hasDrive(int) { return false; }

bool PosixPlatform::backslashIsSeparator() { return false; }

int PosixPlatform::mkdir(const std::string& path) { return ::mkdir(path.c_str(), 0777); }

int PosixPlatform::rmdir(const std::string& path) { return ::rmdir(path.c_str()); }

int PosixPlatform::remove(const std::string& path) { return ::unlink(path.c_str()); }

static PathKind kindOf(int rc, const struct stat& st) {
  if (rc != 0) return PathKind::Missing;
  return S_ISDIR(st.st_mode) ? PathKind::Directory : PathKind::File;
}

PathKind PosixPlatform::stat(const std::string& path) {
  struct stat st;
  int rc = ::stat(path.c_str(), &st);
  return kindOf(rc, st);
}

PathKind PosixPlatform::lstat(const std::string& path) {
  struct stat st;
  int rc = ::lstat(path.c_str(), &st);
  return kindOf(rc, st);
}

bool PosixPlatform::canOpenDir(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::optional<std::vector<DirEntry>> PosixPlatform::listDir(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Fd dir(fd);
  return entriesOf(dir.get());
}

// Iterative, so the depth of a tree costs no stack. Memory: one open descriptor and the
// subdirectory names of each directory on the current path, one shared entry buffer.
bool PosixPlatform::walkDirs(const std::string& start, const DirVisitor& visit) {
  constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int startFd = ::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (startFd < 0) return false;
  std::string path = start;
  std::string names;
  std::vector<char> buf(1 << 16);
  WalkLevels levels;

  // Visits the directory open as `dirFd` at `path`; a directory to descend into joins `levels`.
  // False when the visitor stopped the walk.
  auto enter = [&](int dirFd) {
    Fd fd(dirFd);
    WalkAction action = visit(path);
    if (action != WalkAction::Descend) return action != WalkAction::Stop;
    const size_t from = names.size();
    readSubdirectories(fd.get(), names, buf);
    if (names.size() == from) return true;
    levels.open.push_back({fd.get(), path.size(), from, from, names.size()});
    fd.release();
    return true;
  };

  if (!enter(startFd)) return true;
  while (!levels.open.empty()) {
    WalkLevel& level = levels.open.back();
    if (level.next == level.namesTo) {
      ::close(level.fd);
      names.resize(level.namesFrom);
      levels.open.pop_back();
      continue;
    }
    const char* name = names.c_str() + level.next;
    const size_t nameSize = std::strlen(name);
    level.next += nameSize + 1;
    path.resize(level.pathSize);
    if (path.empty() || path.back() != '/') path += '/';
    path.append(name, nameSize);
    int child = ::openat(level.fd, name, kOpenFlags);
    if (child >= 0 && !enter(child)) break;
  }
  return true;
}

bool PosixPlatform::removeContents(const std::string& dir, const RemoveFailure& failed) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  removeContentsAt(fd, failed);
  return true;
}

std::unique_ptr<InputFile> PosixPlatform::openRead(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<OutputFile> PosixPlatform::openAppend(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::make_unique<AppendFile>(fd);
}

std::unique_ptr<OutputFile> PosixPlatform::openReplace(const std::string& path) {
  std::string target = replacementTarget(path);
  std::string dir = directoryOf(target);
  std::string base =
      target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  std::string temp = dir + "/." + base + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  mode_t mode;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  return std::make_unique<ReplaceFile>(fd, std::move(temp), std::move(target), mode);
}

}  // namespace kel
