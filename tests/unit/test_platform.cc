/*
 * Implements the two test platforms declared in the header. EmulatedPlatform turns every path it
 * is given into a real one with real(), hands it to its own PosixPlatform, and turns real paths
 * coming back (the working directory, directory handles, walked paths) into its own terms with
 * seen(). currentDrive_ is the state both translations read, and only chdir and setdisk change it.
 * FaultyPlatform forwards to inner_ and asks strikes() before each call it can fail. It also wraps
 * the files and directories it opens, so their reads, writes, commits, child opens and removals go
 * through strikes() too, all sharing one list of armed faults and their counters.
 */
#include "test_platform.h"

#include <cstdlib>

#include "core/paths.h"

namespace kel {

namespace {

// Maps a drive letter of either case to its number, so 'c' and 'C' both give 2; any character that
// is not a lowercase letter is taken as uppercase.
int driveNumber(char letter) {
  return (letter >= 'a' && letter <= 'z') ? letter - 'a' : letter - 'A';
}

// `base` followed by the absolute path `abs` with its "." and ".." components worked out as
// text, so that nothing climbs above `base`.
std::string within(const std::string& base, const std::string& abs) {
  // Holds the surviving parts. Empty parts from doubled or trailing slashes and "." are dropped,
  // and ".." pops the last kept part or does nothing when none is left, so the result cannot leave
  // base. Example: base "/j" with abs "/a/../../b/./c" keeps a, drops it, ignores the second "..",
  // then keeps b and c, giving "/j/b/c".
  std::vector<std::string> parts;
  size_t from = 0;
  // The test is <= so that the text after the last slash is taken too; from then passes the end,
  // which ends the loop.
  while (from <= abs.size()) {
    size_t slash = abs.find('/', from);
    if (slash == std::string::npos) slash = abs.size();
    std::string part = abs.substr(from, slash - from);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    from = slash + 1;
  }
  std::string out = base;
  for (const auto& part : parts) out += "/" + part;
  // With no parts left the result is base itself, or "/" when base is empty, meaning the real
  // root.
  return out.empty() ? "/" : out;
}

// Whether `path` is `dir` or lies below it.
bool isBelow(const std::string& path, const std::string& dir) {
  // Compares at a component boundary: "/r/x" is below "/r" but "/rx" is not, since the character
  // after the prefix must be '/' or the end.
  return path.compare(0, dir.size(), dir) == 0 &&
         (path.size() == dir.size() || path[dir.size()] == '/');
}

}  // namespace

EmulatedPlatform::EmulatedPlatform(Emulation emulation) : e_(std::move(emulation)) {}

// A drive-prefixed path resolves against that drive's root whatever drive is current. An absolute
// path resolves against the current drive's root, else the jail. Relative paths and unknown drives
// pass through unchanged to the real current directory. After the two prefix characters the rest
// is joined to the drive root even without a leading slash, so "c:x" and "c:/x" name the same
// file.
std::string EmulatedPlatform::real(const std::string& path) const {
  if (hasDrivePrefix(path)) {
    auto it = e_.drives.find(driveNumber(path[0]));
    if (it == e_.drives.end()) return path;
    return within(it->second, path.substr(2));
  }
  if (path.empty() || path[0] != '/') return path;
  // at() cannot throw here, because currentDrive_ is only ever set to a key found in e_.drives.
  if (currentDrive_ >= 0) return within(e_.drives.at(currentDrive_), path);
  if (e_.root.empty()) return path;
  return within(e_.root, path);
}

// Example: with drive 2 current at root "/tmp/d", "/tmp/d/x" becomes "c:/x" and "/tmp/d" itself
// becomes "c:/"; a real path outside the root comes back unchanged. With no drive current the jail
// prefix is stripped the same way, giving "/x" or "/". The letter is always lowercase.
std::string EmulatedPlatform::seen(const std::string& realPath) const {
  if (currentDrive_ >= 0) {
    const std::string& root = e_.drives.at(currentDrive_);
    if (isBelow(realPath, root)) {
      std::string rest = realPath.substr(root.size());
      return std::string(1, static_cast<char>('a' + currentDrive_)) + ":" +
             (rest.empty() ? "/" : rest);
    }
    return realPath;
  }
  if (!e_.root.empty() && isBelow(realPath, e_.root)) {
    std::string rest = realPath.substr(e_.root.size());
    return rest.empty() ? "/" : rest;
  }
  return realPath;
}

// A set environment replaces the process's entirely: names missing from it read as unset even when
// the process has them.
std::optional<std::string> EmulatedPlatform::getenv(const char* name) {
  if (!e_.env) return posix_.getenv(name);
  auto it = e_.env->find(name);
  if (it == e_.env->end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> EmulatedPlatform::getcwd() {
  auto cwd = posix_.getcwd();
  if (!cwd) return std::nullopt;
  return seen(*cwd);
}

// The named drive becomes current before any directory change is tried, so it stays current even
// when posix_.chdir then fails. A bare "c:" goes to the drive's root; any longer drive path, or a
// letter not in the table, goes through real().
int EmulatedPlatform::chdir(const std::string& path) {
  if (hasDrivePrefix(path)) {
    auto it = e_.drives.find(driveNumber(path[0]));
    if (it != e_.drives.end()) {
      currentDrive_ = it->first;
      if (path.size() == 2) return posix_.chdir(it->second);
    }
  }
  return posix_.chdir(real(path));
}

// Returns -1 while no drive is current.
int EmulatedPlatform::getdisk() { return currentDrive_; }

// Selecting the drive that is already current, or one not in the table, changes nothing, so the
// real directory is not reset to the root. Otherwise the real current directory moves to the
// drive's root, and the result of that chdir is dropped.
void EmulatedPlatform::setdisk(int drive) {
  auto it = e_.drives.find(drive);
  if (it == e_.drives.end() || currentDrive_ == drive) return;
  currentDrive_ = drive;
  posix_.chdir(it->second);
}

bool EmulatedPlatform::hasDrive(int drive) { return e_.drives.count(drive) != 0; }

bool EmulatedPlatform::backslashIsSeparator() { return e_.backslashSeparates; }

int EmulatedPlatform::mkdir(const std::string& path) { return posix_.mkdir(real(path)); }

int EmulatedPlatform::rmdir(const std::string& path) { return posix_.rmdir(real(path)); }

int EmulatedPlatform::remove(const std::string& path) { return posix_.remove(real(path)); }

PathKind EmulatedPlatform::stat(const std::string& path) { return posix_.stat(real(path)); }

PathKind EmulatedPlatform::lstat(const std::string& path) { return posix_.lstat(real(path)); }

bool EmulatedPlatform::canOpenDir(const std::string& path) { return posix_.canOpenDir(real(path)); }

std::optional<std::vector<DirEntry>> EmulatedPlatform::listDir(const std::string& path) {
  return posix_.listDir(real(path));
}

// The visitor gets paths in the caller's terms: each real path becomes start followed by what it
// adds to realStart. Example: start "c:/" with root "/tmp/d" gives realStart "/tmp/d", and
// "/tmp/d/x" is handed on as "c:/x", with the doubled slash removed by the check on rest.
bool EmulatedPlatform::walkDirs(const std::string& start, const DirVisitor& visit) {
  const std::string realStart = real(start);
  return posix_.walkDirs(realStart, [&](const std::string& path) {
    std::string rest = path.substr(realStart.size());
    if (!start.empty() && start.back() == '/' && !rest.empty() && rest[0] == '/') rest.erase(0, 1);
    return visit(start + rest);
  });
}

namespace {

// A directory of an EmulatedPlatform: its path is seen as the platform sees paths.
class EmulatedDir : public DirHandle {
 public:
  // Keeps a reference to the platform, which must therefore outlive this handle and every child
  // opened through it.
  EmulatedDir(std::unique_ptr<DirHandle> inner, const EmulatedPlatform& platform)
      : inner_(std::move(inner)), platform_(platform) {}
  FileId id() override { return inner_->id(); }
  // Only the path is translated; entries and removals work with entry names relative to this
  // directory.
  std::optional<std::string> path() override {
    auto path = inner_->path();
    if (path) path = platform_.seen(*path);
    return path;
  }
  std::optional<std::vector<DirEntry>> entries() override { return inner_->entries(); }
  // Children are wrapped too, so paths reached by descending are still seen through the platform.
  std::unique_ptr<DirHandle> openDir(const std::string& name) override {
    auto dir = inner_->openDir(name);
    if (!dir) return nullptr;
    return std::make_unique<EmulatedDir>(std::move(dir), platform_);
  }
  int removeFile(const std::string& name) override { return inner_->removeFile(name); }
  int removeDir(const std::string& name, const std::optional<FileId>& expected) override {
    return inner_->removeDir(name, expected);
  }
  int removeSelf(const std::string& name) override { return inner_->removeSelf(name); }

 private:
  std::unique_ptr<DirHandle> inner_;
  const EmulatedPlatform& platform_;
};

}  // namespace

std::unique_ptr<DirHandle> EmulatedPlatform::openDir(const std::string& path) {
  auto dir = posix_.openDir(real(path));
  if (!dir) return nullptr;
  return std::make_unique<EmulatedDir>(std::move(dir), *this);
}

std::optional<FileId> EmulatedPlatform::fileId(const std::string& path) {
  return posix_.fileId(real(path));
}

std::unique_ptr<InputFile> EmulatedPlatform::openRead(const std::string& path, Refusal* why) {
  return posix_.openRead(real(path), why);
}

std::unique_ptr<OutputFile> EmulatedPlatform::openAppend(const std::string& path, Refusal* why) {
  return posix_.openAppend(real(path), why);
}

std::unique_ptr<OutputFile> EmulatedPlatform::openReplace(const std::string& path,
                                                          Durability durability, Refusal* why) {
  return posix_.openReplace(real(path), durability, why);
}

std::unique_ptr<InputFile> EmulatedPlatform::openAppended(const std::string& path) {
  return posix_.openAppended(real(path));
}

std::unique_ptr<FileLock> EmulatedPlatform::lock(const std::string& path,
                                                 std::chrono::milliseconds wait, LockError* why) {
  return posix_.lock(real(path), wait, why);
}

namespace {

// A file opened through a FaultyPlatform: its writes and its commit can fail. Once a write has
// failed every later one fails too, and the commit fails without reaching the file, so a
// replacement is dropped uncommitted as a failed rename would drop it.
class FaultyOutput : public OutputFile {
 public:
  FaultyOutput(std::unique_ptr<OutputFile> inner, FaultyPlatform& platform, std::string path)
      : inner_(std::move(inner)), platform_(platform), path_(std::move(path)) {}
  // Once failed_ is set, strikes is skipped, so a dead file no longer advances any fault's count.
  // A real write failure from the inner file sets failed_ as well.
  bool write(std::string_view data) override {
    if (failed_ || platform_.strikes(Call::Write, path_)) {
      failed_ = true;
      return false;
    }
    failed_ = !inner_->write(data);
    return !failed_;
  }
  // A striking commit also marks the file failed, so a second commit fails without asking strikes
  // again.
  bool commit() override {
    if (failed_ || platform_.strikes(Call::Commit, path_)) {
      failed_ = true;
      return false;
    }
    return inner_->commit();
  }

 private:
  std::unique_ptr<OutputFile> inner_;
  FaultyPlatform& platform_;
  std::string path_;
  bool failed_ = false;
};

// A file opened for reading through a FaultyPlatform: its reads can fail.
class FaultyInput : public InputFile {
 public:
  FaultyInput(std::unique_ptr<InputFile> inner, FaultyPlatform& platform, std::string path)
      : inner_(std::move(inner)), platform_(platform), path_(std::move(path)) {}
  // Each read counts as one matching Read call. A strike returns -1 without reading, and the next
  // read may succeed.
  long read(char* buf, size_t n) override {
    return platform_.strikes(Call::Read, path_) ? -1 : inner_->read(buf, n);
  }

 private:
  std::unique_ptr<InputFile> inner_;
  FaultyPlatform& platform_;
  std::string path_;
};

// A directory opened through a FaultyPlatform: removals in it can fail.
class FaultyDir : public DirHandle {
 public:
  // Faults here match the entry name, not a full path, and path() is returned untranslated.
  FaultyDir(std::unique_ptr<DirHandle> inner, FaultyPlatform& platform)
      : inner_(std::move(inner)), platform_(platform) {}
  FileId id() override { return inner_->id(); }
  std::optional<std::string> path() override { return inner_->path(); }
  std::optional<std::vector<DirEntry>> entries() override { return inner_->entries(); }
  // Child opens are checked against the entry name and wrapped, so removals deeper in the tree can
  // fail as well.
  std::unique_ptr<DirHandle> openDir(const std::string& name) override {
    if (platform_.strikes(Call::OpenDir, name)) return nullptr;
    auto dir = inner_->openDir(name);
    if (!dir) return nullptr;
    return std::make_unique<FaultyDir>(std::move(dir), platform_);
  }
  int removeFile(const std::string& name) override {
    return platform_.strikes(Call::RemoveFile, name) ? -1 : inner_->removeFile(name);
  }
  int removeDir(const std::string& name, const std::optional<FileId>& expected) override {
    return platform_.strikes(Call::RemoveDir, name) ? -1 : inner_->removeDir(name, expected);
  }
  int removeSelf(const std::string& name) override {
    return platform_.strikes(Call::RemoveSelf, name) ? -1 : inner_->removeSelf(name);
  }

 private:
  std::unique_ptr<DirHandle> inner_;
  FaultyPlatform& platform_;
};

}  // namespace

// own_ is declared before inner_, so it exists by the time inner_ binds to it; with the other
// constructor own_ stays null.
FaultyPlatform::FaultyPlatform() : own_(std::make_unique<PosixPlatform>()), inner_(*own_) {}

FaultyPlatform::FaultyPlatform(Platform& inner) : inner_(inner) {}

// Faults are tried in the order added, each with its own count starting at 0; returning *this lets
// a test chain calls.
FaultyPlatform& FaultyPlatform::fail(Fault fault) {
  faults_.push_back({std::move(fault), 0});
  return *this;
}

// For each fault of this call whose text occurs in path ("" occurs in every path), seen counts the
// match. With nth 3 only the third match strikes, while the first two and any after it pass. An
// action runs and the search goes on, so the call proceeds unless a later fault strikes. The first
// fault that strikes sets errno and ends the search, so faults listed after it do not count this
// call.
bool FaultyPlatform::strikes(Call call, const std::string& path) {
  for (auto& armed : faults_) {
    const Fault& f = armed.fault;
    if (f.call != call || path.find(f.path) == std::string::npos) continue;
    ++armed.seen;
    if (f.nth != 0 && armed.seen != f.nth) continue;
    if (f.action) {
      f.action();
      continue;
    }
    errno = f.error;
    return true;
  }
  return false;
}

// Calls with no Call value are forwarded untouched.
std::optional<std::string> FaultyPlatform::getenv(const char* name) { return inner_.getenv(name); }
std::optional<std::string> FaultyPlatform::getcwd() { return inner_.getcwd(); }
int FaultyPlatform::chdir(const std::string& path) {
  return strikes(Call::Chdir, path) ? -1 : inner_.chdir(path);
}
int FaultyPlatform::getdisk() { return inner_.getdisk(); }
void FaultyPlatform::setdisk(int drive) { inner_.setdisk(drive); }
bool FaultyPlatform::hasDrive(int drive) { return inner_.hasDrive(drive); }
bool FaultyPlatform::backslashIsSeparator() { return inner_.backslashIsSeparator(); }
int FaultyPlatform::mkdir(const std::string& path) { return inner_.mkdir(path); }
int FaultyPlatform::rmdir(const std::string& path) { return inner_.rmdir(path); }
int FaultyPlatform::remove(const std::string& path) { return inner_.remove(path); }
PathKind FaultyPlatform::stat(const std::string& path) { return inner_.stat(path); }
PathKind FaultyPlatform::lstat(const std::string& path) { return inner_.lstat(path); }
bool FaultyPlatform::canOpenDir(const std::string& path) { return inner_.canOpenDir(path); }

std::optional<std::vector<DirEntry>> FaultyPlatform::listDir(const std::string& path) {
  return inner_.listDir(path);
}

// The strike result is dropped, so a Visit fault only ever runs its action, and the visitor is
// always called.
bool FaultyPlatform::walkDirs(const std::string& start, const DirVisitor& visit) {
  return inner_.walkDirs(start, [&](const std::string& path) {
    strikes(Call::Visit, path);
    return visit(path);
  });
}

// A strike refuses the open before the inner platform is asked, so nothing gets opened.
std::unique_ptr<DirHandle> FaultyPlatform::openDir(const std::string& path) {
  if (strikes(Call::OpenDir, path)) return nullptr;
  auto dir = inner_.openDir(path);
  if (!dir) return nullptr;
  return std::make_unique<FaultyDir>(std::move(dir), *this);
}

std::optional<FileId> FaultyPlatform::fileId(const std::string& path) {
  return inner_.fileId(path);
}

// A struck open returns null without filling why.
std::unique_ptr<InputFile> FaultyPlatform::openRead(const std::string& path, Refusal* why) {
  if (strikes(Call::OpenRead, path)) return nullptr;
  auto inner = inner_.openRead(path, why);
  if (!inner) return nullptr;
  return std::make_unique<FaultyInput>(std::move(inner), *this, path);
}

std::unique_ptr<OutputFile> FaultyPlatform::openAppend(const std::string& path, Refusal* why) {
  if (strikes(Call::OpenAppend, path)) return nullptr;
  auto inner = inner_.openAppend(path, why);
  if (!inner) return nullptr;
  return std::make_unique<FaultyOutput>(std::move(inner), *this, path);
}

std::unique_ptr<OutputFile> FaultyPlatform::openReplace(const std::string& path,
                                                        Durability durability, Refusal* why) {
  // Recorded before the strike check, so refused and failed opens appear in replacements too.
  replacements.emplace_back(path, durability);
  if (strikes(Call::OpenReplace, path)) return nullptr;
  auto inner = inner_.openReplace(path, durability, why);
  if (!inner) return nullptr;
  return std::make_unique<FaultyOutput>(std::move(inner), *this, path);
}

std::unique_ptr<InputFile> FaultyPlatform::openAppended(const std::string& path) {
  return inner_.openAppended(path);
}

std::unique_ptr<FileLock> FaultyPlatform::lock(const std::string& path,
                                               std::chrono::milliseconds wait, LockError* why) {
  // errno is read right after strikes set it. The reported lock file is the path plus ".lock", and
  // a null why is left alone.
  if (strikes(Call::Lock, path)) {
    if (why != nullptr) {
      const int error = errno;
      why->kind = error == EWOULDBLOCK ? LockError::Kind::Busy
                  : error == ENOLCK    ? LockError::Kind::Unsupported
                                       : LockError::Kind::NoLockFile;
      why->error = error;
      why->lockFile = path + ".lock";
    }
    return nullptr;
  }
  return inner_.lock(path, wait, why);
}

}  // namespace kel
