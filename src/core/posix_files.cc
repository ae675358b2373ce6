// Opening files on POSIX: reading regular files only, appending and replacing without being
// turned elsewhere, and the temporaries of replacements.
#include <sys/file.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/interrupt.h"
#include "core/platform.h"
#include "core/posix_fd.h"

namespace kel {

namespace {

void refuse(Refusal* why, Refusal reason) {
  if (why != nullptr) *why = reason;
}

// Clears O_NONBLOCK, which a file is opened with so that opening it never waits.
bool makeBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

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

class EmptyInputFile : public InputFile {
 public:
  long read(char*, size_t) override { return 0; }
};

// Reads on from where the descriptor stands; with `midLine`, what is left of the line there is
// passed over first.
class AppendedInputFile : public InputFile {
 public:
  AppendedInputFile(int fd, bool midLine) : file_(fd), midLine_(midLine) {}
  long read(char* buf, size_t n) override {
    for (;;) {
      long r = file_.read(buf, n);
      if (r <= 0 || !midLine_) return r;
      const auto* nl = static_cast<const char*>(std::memchr(buf, '\n', static_cast<size_t>(r)));
      if (nl == nullptr) continue;
      midLine_ = false;
      const long rest = r - (nl + 1 - buf);
      if (rest == 0) continue;
      std::memmove(buf, nl + 1, static_cast<size_t>(rest));
      return rest;
    }
  }

 private:
  PosixInputFile file_;
  bool midLine_;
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
  // Hands over what is left and closes the file.
  bool finish() {
    drain();
    int fd = fd_.release();
    if (fd >= 0 && ::close(fd) != 0) failed_ = true;
    return !failed_;
  }
  Fd fd_;
  bool failed_ = false;
  std::string buffer_;
};

// A device or a FIFO, written where it stands.
class InPlaceFile : public BufferedOutput {
 public:
  using BufferedOutput::BufferedOutput;
  bool commit() override { return finish(); }
};

// Appends whole lines only. What is written begins a line of its own: a file whose last line
// lacks its line feed (as an editor may leave it) gets one first, so that no line is joined to
// it. When a piece cannot be written whole (a full disk), the file is cut back to where that
// piece began.
class AppendFile : public BufferedOutput {
 public:
  using BufferedOutput::BufferedOutput;
  bool commit() override { return finish(); }

 protected:
  void drain() override {
    if (failed_ || buffer_.empty()) return;
    struct stat st;
    bool sizeKnown = ::fstat(fd_.get(), &st) == 0;
    char last = '\n';
    // A file that cannot be read (opened for writing only) is taken to end its last line.
    if (sizeKnown && st.st_size > 0 && ::pread(fd_.get(), &last, 1, st.st_size - 1) == 1 &&
        last != '\n')
      buffer_.insert(buffer_.begin(), '\n');
    // The failure stands whether or not the file could be cut back.
    if (!flush() && sizeKnown && ::ftruncate(fd_.get(), st.st_size) != 0) return;
  }
};

// The last component of a path.
std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether others than the directory's owner can write into the directory.
bool othersCanWrite(const struct stat& dir) { return (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Temporaries are named "." + the target's name + "." + six characters that mkostemp picks.
constexpr char kTempSuffix[] = ".XXXXXX";
constexpr size_t kTempRandom = 6;

bool isTempOf(const char* name, const std::string& base) {
  const size_t n = std::strlen(name);
  if (n != 1 + base.size() + 1 + kTempRandom || name[0] != '.') return false;
  if (base.compare(0, base.size(), name + 1, base.size()) != 0 || name[1 + base.size()] != '.')
    return false;
  for (const char* c = name + n - kTempRandom; *c != '\0'; ++c) {
    const bool alnum =
        (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    if (!alnum) return false;
  }
  return true;
}

// Removes the temporaries of `base` in `dir` that no running process holds. A writer holds an
// exclusive flock on its temporary from the moment it is made until it is renamed or removed,
// and a writer that finds its new temporary taken from under it makes another (see
// makeTemporary). So a temporary whose lock can be taken belongs to a writer that was killed.
// A directory that others can write is left alone: what lies there may be anybody's, and such
// directories (/tmp) are large and tidied by the system.
void removeStaleIn(const std::string& dir, const std::string& base) {
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat dirSt;
  if (dirFd.get() < 0 || ::fstat(dirFd.get(), &dirSt) != 0 || othersCanWrite(dirSt)) return;
  std::vector<std::string> stale;
  std::vector<char> buf(1 << 15);
  forEachEntry(dirFd.get(), buf, [&](const char* name, bool isDir) {
    if (!isDir && isTempOf(name, base)) stale.emplace_back(name);
  });
  for (const auto& name : stale) {
    Fd fd(::openat(dirFd.get(), name.c_str(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat held;
    struct stat now;
    if (fd.get() < 0 || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Still the file that was locked, not one put in its place meanwhile.
    if (::fstatat(dirFd.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        idOf(now) != idOf(held))
      continue;
    ::unlinkat(dirFd.get(), name.c_str(), 0);
  }
}

class ReplaceFile : public BufferedOutput {
 public:
  ReplaceFile(int fd, std::string temp, std::string target, mode_t mode, Durability durability)
      : BufferedOutput(fd),
        temp_(std::move(temp)),
        target_(std::move(target)),
        mode_(mode),
        synced_(durability == Durability::Synced) {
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
    if (!failed_ && synced_ && ::fsync(fd_.get()) != 0) failed_ = true;
    // A device or a FIFO put in the target's place meanwhile is not replaced either.
    struct stat st;
    const bool exists = !failed_ && ::lstat(target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) failed_ = true;
    if (!failed_ && !putInPlace(exists)) failed_ = true;
    if (failed_) ::unlink(temp_.c_str());
    // Closed (and the lock let go) only now, so nobody takes the temporary for a stale one. Data
    // that was synced can no longer be lost by closing; where it was not, a file system that
    // writes it back only now (NFS) may still report that it could not.
    if (::close(fd_.release()) != 0 && !synced_) failed_ = true;
    done_ = true;
    releaseTempFile(pending_);
    pending_ = -1;
    if (!failed_) removeStaleIn(directoryOf(target_), nameOf(target_));
    return !failed_;
  }

 private:
  std::string temp_;
  std::string target_;
  mode_t mode_;
  bool synced_;
  bool done_ = false;
  int pending_ = -1;

  // Puts the temporary in the target's place. An unsynced one trades places with a file that
  // stands there, and the old file goes after: renaming a file over another makes ext4 start
  // writing the new file's data out first (auto_da_alloc), the very wait on the disk that an
  // unsynced replacement is meant to spare. Either way the target's name never names nothing.
  bool putInPlace(bool targetExists) {
    const char* temp = temp_.c_str();
    const char* target = target_.c_str();
    if (synced_ || !targetExists) return ::rename(temp, target) == 0;
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_EXCHANGE) != 0) {
      // A file system that cannot trade places, or a target gone meanwhile.
      if (errno == EINVAL || errno == ENOSYS || errno == ENOENT) return ::rename(temp, target) == 0;
      return false;
    }
    if (::unlink(temp) == 0 || errno == ENOENT) return true;
    // A directory was put in the target's place meanwhile: it goes back there, and the
    // replacement fails as one over any other file that is none.
    ::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_EXCHANGE);
    return false;
  }
};

// Makes the temporary `temp` (a mkostemp template, changed in place) and locks it. Another
// process tidying stale temporaries may take a new temporary between its making and its
// locking; it is then gone or locked by that process, and another one is made.
int makeTemporary(std::string& temp) {
  const std::string pattern = temp;
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = pattern;
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// What a write of `path` must reach: a symbolic link is followed to its final target, one link at
// a time. A link in a directory that others can write is followed only when it belongs to the
// user or to the directory's owner (as the kernel's protected_symlinks rule has it, whatever the
// system's setting): anyone else may have planted it there.
struct WriteTarget {
  std::string path;
  bool exists = false;
  struct stat st {};
};

std::optional<WriteTarget> writeTarget(const std::string& path, Refusal* why) {
  WriteTarget target{path};
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(target.path.c_str(), &target.st) != 0) {
      if (errno != ENOENT) return std::nullopt;
      target.exists = false;
      return target;
    }
    target.exists = true;
    if (!S_ISLNK(target.st.st_mode)) return target;
    const std::string dir = directoryOf(target.path);
    struct stat dirSt;
    if (::stat(dir.c_str(), &dirSt) != 0) return std::nullopt;
    if (othersCanWrite(dirSt) && target.st.st_uid != ::geteuid() &&
        target.st.st_uid != dirSt.st_uid) {
      refuse(why, Refusal::SharedLink);
      errno = EACCES;
      return std::nullopt;
    }
    std::string link(PATH_MAX, '\0');
    ssize_t n = ::readlink(target.path.c_str(), link.data(), link.size());
    if (n <= 0) return std::nullopt;
    link.resize(static_cast<size_t>(n));
    target.path = link[0] == '/' ? link : (dir == "/" ? "" : dir) + "/" + link;
  }
  errno = ELOOP;
  return std::nullopt;
}

// Opens a character device or a FIFO found at `target` for writing where it stands. A FIFO is
// opened without waiting for a reader: with none, the write is refused.
std::unique_ptr<OutputFile> openInPlace(const WriteTarget& target, int flags, Refusal* why) {
  const mode_t type = target.st.st_mode & S_IFMT;
  // A directory is no file at all: an ordinary failure.
  if (type == S_IFDIR) {
    errno = EISDIR;
    return nullptr;
  }
  if (type != S_IFCHR && type != S_IFIFO) {
    refuse(why, Refusal::NotRegular);
    errno = EINVAL;
    return nullptr;
  }
  Fd fd(::open(target.path.c_str(),
               O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags));
  if (fd.get() < 0) {
    if (errno == ENXIO && type == S_IFIFO) refuse(why, Refusal::NoReader);
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || (st.st_mode & S_IFMT) != type ||
      (type == S_IFCHR && st.st_rdev != target.st.st_rdev)) {
    refuse(why, Refusal::NotRegular);
    errno = EINVAL;
    return nullptr;
  }
  // Written as any other file from here on: a reader that is slow is waited for.
  if (!makeBlocking(fd.get())) return nullptr;
  return std::make_unique<InPlaceFile>(fd.release());
}

bool isNullDevice(const struct stat& st) {
  return S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3;
}

}  // namespace

namespace {

// Opens the regular file `path` for reading; -1 otherwise. `isNull` learns whether `path` is the
// null device, which is not opened.
int openRegular(const std::string& path, Refusal* why, bool* isNull) {
  // Whatever is not a regular file is turned away before it is opened: opening a FIFO or a
  // device may wait, or act on the device.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (isNull != nullptr && isNullDevice(st)) {
    *isNull = true;
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    refuse(why, Refusal::NotRegular);
    errno = EINVAL;
    return -1;
  }
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return -1;
  // Something else may have taken its place meanwhile.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    refuse(why, Refusal::NotRegular);
    errno = EINVAL;
    return -1;
  }
  if (!makeBlocking(fd.get())) return -1;
  return fd.release();
}

}  // namespace

std::unique_ptr<InputFile> PosixPlatform::openRead(const std::string& path, Refusal* why) {
  refuse(why, Refusal::None);
  bool isNull = false;
  int fd = openRegular(path, why, &isNull);
  if (isNull) return std::make_unique<EmptyInputFile>();
  if (fd < 0) return nullptr;
  return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<InputFile> PosixPlatform::openAppended(const std::string& path) {
  Fd fd(openRegular(path, nullptr, nullptr));
  if (fd.get() < 0) return nullptr;
  const off_t end = ::lseek(fd.get(), 0, SEEK_END);
  if (end < 0) return nullptr;
  char last = '\n';
  if (end > 0 && ::pread(fd.get(), &last, 1, end - 1) != 1) return nullptr;
  return std::make_unique<AppendedInputFile>(fd.release(), last != '\n');
}

std::unique_ptr<OutputFile> PosixPlatform::openAppend(const std::string& path, Refusal* why) {
  refuse(why, Refusal::None);
  // A file that appears, or turns into a link, between the look and the open is looked at again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto target = writeTarget(path, why);
    if (!target) return nullptr;
    if (target->exists && !S_ISREG(target->st.st_mode)) return openInPlace(*target, 0, why);
    // Opened for reading too where the file allows it, so that an append can see whether the
    // file's last line is ended.
    const int flags = O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    int opened = target->exists
                     ? ::open(target->path.c_str(), O_RDWR | flags | O_NONBLOCK)
                     : ::open(target->path.c_str(), O_RDWR | flags | O_CREAT | O_EXCL, 0666);
    if (opened < 0 && errno == EACCES && target->exists)
      opened = ::open(target->path.c_str(), O_WRONLY | flags | O_NONBLOCK);
    Fd fd(opened);
    if (fd.get() < 0) {
      if (errno == EEXIST || errno == ELOOP) continue;
      return nullptr;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!makeBlocking(fd.get())) return nullptr;
    return std::make_unique<AppendFile>(fd.release());
  }
  errno = EAGAIN;
  return nullptr;
}

std::unique_ptr<OutputFile> PosixPlatform::openReplace(const std::string& path,
                                                       Durability durability, Refusal* why) {
  refuse(why, Refusal::None);
  auto target = writeTarget(path, why);
  if (!target) return nullptr;
  if (target->exists && !S_ISREG(target->st.st_mode)) return openInPlace(*target, 0, why);
  const std::string dir = directoryOf(target->path);
  std::string temp = (dir == "/" ? "" : dir) + "/." + nameOf(target->path) + kTempSuffix;
  int fd = makeTemporary(temp);
  if (fd < 0) return nullptr;
  mode_t mode;
  if (target->exists) {
    mode = target->st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  return std::make_unique<ReplaceFile>(fd, std::move(temp), target->path, mode, durability);
}

namespace {

// A lock held through the descriptor of its lock file; closing it lets the lock go.
class PosixLock : public FileLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}

 private:
  Fd fd_;
};

// Stands for a lock where none can be made (see Platform::lock).
class NoLock : public FileLock {};

// The errors of making a file in a directory that takes no new files from this user.
bool directoryTakesNoFiles(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTDIR;
}

// Opens the lock file `path`, making it when missing: never through a symbolic link, never
// anything but a regular file, never truncated. -1 on failure, with `why` filled; `unneeded`
// learns that the directory takes no new files.
int openLockFile(const std::string& path, LockError* why, bool* unneeded) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        *unneeded = directoryTakesNoFiles(errno);
        break;
      }
      int fd =
          ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
      if (fd >= 0) return fd;
      if (errno == EEXIST) continue;
      *unneeded = directoryTakesNoFiles(errno);
      break;
    }
    if (!S_ISREG(st.st_mode)) {
      why->kind = LockError::Kind::NotRegular;
      return -1;
    }
    // A lock file made by another user may be readable only: a lock needs no more.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int opened = ::open(path.c_str(), O_RDWR | kFlags);
    if (opened < 0 && errno == EACCES) opened = ::open(path.c_str(), O_RDONLY | kFlags);
    Fd fd(opened);
    if (fd.get() < 0) {
      if (errno == ENOENT || errno == ELOOP) continue;
      break;
    }
    struct stat now;
    if (::fstat(fd.get(), &now) != 0) break;
    if (idOf(now) != idOf(st)) continue;
    return fd.release();
  }
  why->kind = LockError::Kind::NoLockFile;
  why->error = errno;
  return -1;
}

// Whether the lock file open as `fd` is still the one at `path`: one that was removed, or
// replaced by another, locks nothing that other runs would see.
bool stillAt(int fd, const std::string& path) {
  struct stat held;
  struct stat now;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &now) == 0 && idOf(held) == idOf(now);
}

}  // namespace

std::unique_ptr<FileLock> PosixPlatform::lock(const std::string& path,
                                              std::chrono::milliseconds wait, LockError* why) {
  LockError ignored;
  if (why == nullptr) why = &ignored;
  *why = {};
  // Beside what a write would reach; a target that cannot be found is locked where it is named,
  // and the write reports it.
  auto target = writeTarget(path, nullptr);
  const std::string real = target ? target->path : path;
  const std::string dir = directoryOf(real);
  why->lockFile = (dir == "/" ? "" : dir) + "/." + nameOf(real) + ".lock";

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    bool unneeded = false;
    Fd fd(openLockFile(why->lockFile, why, &unneeded));
    if (fd.get() < 0) {
      if (!unneeded) return nullptr;
      *why = {};
      return std::make_unique<NoLock>();
    }
    // Waiting on a descriptor in turn, not in the kernel, keeps the wait bounded.
    for (;;) {
      if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) break;
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        const int error = errno;
        const bool unsupported = error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP;
        why->kind = unsupported ? LockError::Kind::Unsupported : LockError::Kind::NoLockFile;
        why->error = error;
        return nullptr;
      }
      const auto now = Clock::now();
      if (now >= deadline) {
        why->kind = LockError::Kind::Busy;
        return nullptr;
      }
      std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
      pause = std::min(pause * 2, std::chrono::milliseconds(16));
    }
    if (stillAt(fd.get(), why->lockFile)) return std::make_unique<PosixLock>(fd.release());
  }
}

}  // namespace kel
