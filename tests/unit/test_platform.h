// The two platforms the tests stand kel on, both over real directories:
//
// - EmulatedPlatform makes the file system look like one with drives: a drive table (letter to
//   the real directory that is its root), a directory that stands for "/" while no drive is
//   current (a jail), "\" as a separator, and an environment of its own.
// - FaultyPlatform forwards every call to another platform and fails the calls a test picks:
//   which call, which path, the n-th time, with which errno; or runs an action at that moment.
#pragma once

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"

namespace kel {

// Drive letter (0 for a:) to the real directory that serves as that drive's root.
using DriveTable = std::map<int, std::string>;

struct Emulation {
  // The real directory that "/" stands for while no drive is current; empty: the real "/".
  // A ".." never climbs above it. Relative paths are left to the real current directory.
  std::string root{};
  DriveTable drives{};
  bool backslashSeparates = false;
  // The environment; nullopt: the process's own.
  std::optional<std::map<std::string, std::string>> env{};
};

class EmulatedPlatform : public Platform {
 public:
  using Platform::openAppend;
  using Platform::openRead;
  using Platform::openReplace;

  explicit EmulatedPlatform(Emulation emulation);

  // The real path for a path as kel sees it.
  std::string real(const std::string& path) const;
  // A real path as kel sees it: below the current drive's root or the jail, in their terms.
  std::string seen(const std::string& realPath) const;

  std::optional<std::string> getenv(const char* name) override;
  std::optional<std::string> getcwd() override;
  int chdir(const std::string& path) override;
  int getdisk() override;
  void setdisk(int drive) override;
  bool hasDrive(int drive) override;
  bool backslashIsSeparator() override;
  int mkdir(const std::string& path) override;
  int rmdir(const std::string& path) override;
  int remove(const std::string& path) override;
  PathKind stat(const std::string& path) override;
  PathKind lstat(const std::string& path) override;
  bool canOpenDir(const std::string& path) override;
  std::optional<std::vector<DirEntry>> listDir(const std::string& path) override;
  bool walkDirs(const std::string& start, const DirVisitor& visit) override;
  std::unique_ptr<DirHandle> openDir(const std::string& path) override;
  std::optional<FileId> fileId(const std::string& path) override;
  std::unique_ptr<InputFile> openRead(const std::string& path, Refusal* why) override;
  std::unique_ptr<OutputFile> openAppend(const std::string& path, Refusal* why) override;
  std::unique_ptr<OutputFile> openReplace(const std::string& path, Durability durability,
                                          Refusal* why) override;
  std::unique_ptr<InputFile> openAppended(const std::string& path) override;
  std::unique_ptr<FileLock> lock(const std::string& path, std::chrono::milliseconds wait,
                                 LockError* why) override;

 private:
  PosixPlatform posix_;
  Emulation e_;
  int currentDrive_ = -1;
};

// The calls a FaultyPlatform can fail. Read, Write and Commit are those of the files it opened, and
// RemoveFile, RemoveDir and RemoveSelf those of the directories it opened (their path is the
// name of the entry); Visit, one directory handed to a walk's visitor, only runs actions. A
// failed Lock reports Busy for EWOULDBLOCK, Unsupported for ENOLCK, else NoLockFile.
enum class Call {
  Chdir,
  OpenRead,
  OpenAppend,
  OpenReplace,
  Read,
  Write,
  Commit,
  Visit,
  OpenDir,
  RemoveFile,
  RemoveDir,
  RemoveSelf,
  Lock,
};

struct Fault {
  Call call{};
  // Which of the matching calls: 1 the first, 2 the second...; 0 every one.
  int nth = 1;
  // Only calls whose path holds this text count; "" any.
  std::string path{};
  // The errno a failed call leaves behind.
  int error = EIO;
  // When set, runs at that call instead of failing it, and the call goes ahead.
  std::function<void()> action{};
};

class FaultyPlatform : public Platform {
 public:
  using Platform::openAppend;
  using Platform::openRead;
  using Platform::openReplace;

  // Over the real platform, or over `inner`, which must outlive this one.
  FaultyPlatform();
  explicit FaultyPlatform(Platform& inner);

  FaultyPlatform& fail(Fault fault);

  std::optional<std::string> getenv(const char* name) override;
  std::optional<std::string> getcwd() override;
  int chdir(const std::string& path) override;
  int getdisk() override;
  void setdisk(int drive) override;
  bool hasDrive(int drive) override;
  bool backslashIsSeparator() override;
  int mkdir(const std::string& path) override;
  int rmdir(const std::string& path) override;
  int remove(const std::string& path) override;
  PathKind stat(const std::string& path) override;
  PathKind lstat(const std::string& path) override;
  bool canOpenDir(const std::string& path) override;
  std::optional<std::vector<DirEntry>> listDir(const std::string& path) override;
  bool walkDirs(const std::string& start, const DirVisitor& visit) override;
  std::unique_ptr<DirHandle> openDir(const std::string& path) override;
  std::optional<FileId> fileId(const std::string& path) override;
  std::unique_ptr<InputFile> openRead(const std::string& path, Refusal* why) override;
  std::unique_ptr<OutputFile> openAppend(const std::string& path, Refusal* why) override;
  std::unique_ptr<OutputFile> openReplace(const std::string& path, Durability durability,
                                          Refusal* why) override;
  std::unique_ptr<InputFile> openAppended(const std::string& path) override;
  std::unique_ptr<FileLock> lock(const std::string& path, std::chrono::milliseconds wait,
                                 LockError* why) override;

  // Every replacement opened through this platform, in order: the path and how durable it was
  // asked to be.
  std::vector<std::pair<std::string, Durability>> replacements;

  // True when the call should fail (errno is then set); runs the action of a fault that has one.
  bool strikes(Call call, const std::string& path);

 private:
  struct Armed {
    Fault fault;
    int seen = 0;
  };
  std::unique_ptr<PosixPlatform> own_;
  Platform& inner_;
  std::vector<Armed> faults_;
};

}  // namespace kel
