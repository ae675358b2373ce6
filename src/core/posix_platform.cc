/*
 * Implements the platform interface on POSIX: the environment, the working directory, creating and
 * removing paths, classifying paths, listing directories, ordered directory walks (handed to
 * walkInOrder) and directory handles. sys() returns the platform installed by the most recent live
 * ScopedPlatform, or a lazily built PosixPlatform; each ScopedPlatform restores the one before it,
 * so scopes must end in reverse order. PosixDir works relative to its own descriptor, and
 * removeSelf finds itself in its parent by FileId rather than trusting the name it is given. Drive
 * queries report that there are no drives.
 */
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/platform.h"
#include "core/posix_fd.h"
#include "core/posix_walk.h"

namespace kel {

namespace {

// Built on first use, so sys() needs no setup call.
PosixPlatform& defaultPlatform() {
  static PosixPlatform platform;
  return platform;
}

// Null means sys() falls back to the default platform.
Platform* current = nullptr;

std::optional<std::string> currentDirectory() {
  std::string buf(PATH_MAX, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) return std::nullopt;
  // getcwd leaves a NUL-terminated path in the PATH_MAX buffer; this trims it to that path, e.g.
  // to 5 characters for "/home".
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// A directory held open by an O_PATH descriptor: enough to list it, look into it and remove
// what is in it, and it needs no read permission.
class PosixDir : public DirHandle {
 public:
  PosixDir(int fd, FileId id) : fd_(fd), id_(id) {}

  FileId id() override { return id_; }

  std::optional<std::string> path() override {
    // The current directory is borrowed for a moment; it may be one that has been removed, so
    // the way back is held open rather than named.
    Fd back(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (back.get() < 0 || ::fchdir(fd_.get()) != 0) return std::nullopt;
    auto path = currentDirectory();
    // If the way back fails, the process stays in this directory and no path is returned.
    if (::fchdir(back.get()) != 0) return std::nullopt;
    return path;
  }

  std::optional<std::vector<DirEntry>> entries() override {
    // The O_PATH descriptor cannot be read, so a readable one is opened on "." through it; listing
    // therefore does need read permission.
    Fd fd(::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    return entriesOf(fd.get());
  }

  std::unique_ptr<DirHandle> openDir(const std::string& name) override {
    return openAt(fd_.get(), name.c_str());
  }

  int removeFile(const std::string& name) override {
    return ::unlinkat(fd_.get(), name.c_str(), 0);
  }

  int removeDir(const std::string& name, const std::optional<FileId>& expected) override {
    // With `expected`, refuses with -1 unless `name` is still that directory, checked without
    // following a symlink.
    if (expected && !holds(fd_.get(), name.c_str(), *expected)) return -1;
    return ::unlinkat(fd_.get(), name.c_str(), AT_REMOVEDIR);
  }

  int removeSelf(const std::string& name) override {
    auto parent = openAt(fd_.get(), "..");
    if (!parent) return -1;
    // The root's ".." is the root itself, so a matching id means there is no parent to remove it
    // from.
    if (parent->id_ == id_) {
      errno = EBUSY;
      return -1;
    }
    const int parentFd = parent->fd_.get();
    std::string entry = name;
    // A name that is not one plain component, or that no longer names this directory in the
    // parent, cannot be used as it stands.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        !holds(parentFd, name.c_str(), id_)) {
      // Moved or named otherwise: the parent is searched for it.
      entry.clear();
      Fd list(::openat(parentFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (list.get() >= 0) {
        std::vector<char> buf(1 << 15);
        forEachEntry(list.get(), buf, [&](const char* n, bool isDir) {
          // The first matching entry is taken; any later match is ignored.
          if (entry.empty() && isDir && holds(parentFd, n, id_)) entry = n;
        });
      }
      if (entry.empty()) {
        errno = ENOENT;
        return -1;
      }
    }
    // removeDir checks the id again just before unlinking.
    return parent->removeDir(entry, id_);
  }

  // The directory `name` inside the directory open as `dirFd` (a path when `dirFd` is
  // AT_FDCWD), the last component not followed; null when that is no directory.
  static std::unique_ptr<PosixDir> openAt(int dirFd, const char* name) {
    Fd fd(::openat(dirFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    // Anything that is not a directory, including an open that fails, gives null.
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    // release() hands the descriptor's ownership to the new handle.
    return std::make_unique<PosixDir>(fd.release(), idOf(st));
  }

 private:
  // Whether the entry `name` of the directory open as `dirFd` is the directory `id`.
  static bool holds(int dirFd, const char* name, const FileId& id) {
    struct stat st;
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
           idOf(st) == id;
  }

  Fd fd_;
  FileId id_;
};

}  // namespace

std::string directoryOf(const std::string& path) {
  // Examples: "a/b/c" gives "a/b", "/a" gives "/", "a" gives ".", and "a/" gives "a".
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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

// The installed platform, when there is one, wins over the default.
Platform& sys() { return current != nullptr ? *current : defaultPlatform(); }

bool Platform::walkDirsInOrder(const std::string& start, const DirFormatter& format,
                               const WalkSink& sink) {
  // About 64 KiB per piece.
  constexpr size_t kPiece = 1 << 16;
  std::string piece;
  size_t dirs = 0;
  bool stopped = false;
  bool first = true;
  const bool opened = walkDirs(start, [&](const std::string& path) {
    const WalkAction action = format(path, piece);
    // A directory that is not descended into is not counted and flushes nothing; any text the
    // formatter added for it stays in `piece`.
    if (action != WalkAction::Descend) return action;
    ++dirs;
    // The start comes alone; then pieces of about kPiece bytes.
    if (!first && piece.size() < kPiece) return action;
    first = false;
    // A false return from the sink stops the walk; the remaining text is then dropped.
    stopped = !sink(piece, dirs);
    piece.clear();
    dirs = 0;
    return stopped ? WalkAction::Stop : action;
  });
  // Hands on the remainder, which holds fewer than kPiece bytes, unless the start could not be
  // opened or the sink stopped the walk.
  if (opened && !stopped && !piece.empty()) sink(piece, dirs);
  return opened;
}

ScopedPlatform::ScopedPlatform(Platform& p) : previous_(current) { current = &p; }
ScopedPlatform::~ScopedPlatform() { current = previous_; }

std::optional<std::string> PosixPlatform::getenv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> PosixPlatform::getcwd() { return currentDirectory(); }

int PosixPlatform::chdir(const std::string& path) { return ::chdir(path.c_str()); }

// POSIX has no drives: there is no current disk, setdisk does nothing, and no drive exists.
int PosixPlatform::getdisk() { return -1; }

void PosixPlatform::setdisk(int) {}

bool PosixPlatform::hasDrive(int) { return false; }

bool PosixPlatform::backslashIsSeparator() { return false; }

// The 0777 mode is further narrowed by the process umask.
int PosixPlatform::mkdir(const std::string& path) { return ::mkdir(path.c_str(), 0777); }

int PosixPlatform::rmdir(const std::string& path) { return ::rmdir(path.c_str()); }

int PosixPlatform::remove(const std::string& path) { return ::unlink(path.c_str()); }

static PathKind kindOf(int rc, const struct stat& st) {
  // Any stat failure counts as Missing, not only a path that does not exist.
  if (rc != 0) return PathKind::Missing;
  // Anything that is not a directory counts as File; under lstat a symlink does too.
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
  // This needs read permission; the descriptor only serves as a test and is closed at once.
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

bool PosixPlatform::walkDirs(const std::string& start, const DirVisitor& visit) {
  // The visitor writes no text, and the sink accepts everything, using WalkTuning's defaults.
  return walkInOrder(
      start, [&visit](const std::string& path, std::string&) { return visit(path); },
      [](std::string_view, size_t) { return true; }, WalkTuning{});
}

bool PosixPlatform::walkDirsInOrder(const std::string& start, const DirFormatter& format,
                                    const WalkSink& sink) {
  return walkInOrder(start, format, sink, defaultWalkTuning());
}

std::unique_ptr<DirHandle> PosixPlatform::openDir(const std::string& path) {
  // AT_FDCWD makes a relative path resolve from the current directory.
  return PosixDir::openAt(AT_FDCWD, path.c_str());
}

std::optional<FileId> PosixPlatform::fileId(const std::string& path) {
  struct stat st;
  // stat follows symlinks here, unlike openDir.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return idOf(st);
}

}  // namespace kel
