// The one seam between kel and the operating system.
//
// Every call kel makes to the file system, the environment or the current directory goes through
// `sys()`, the Platform in force. The real one is PosixPlatform; tests install another (one with
// drives, a fault-injecting wrapper) with ScopedPlatform. Failures come back as values; the caller
// owns the message.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

struct DirEntry {
  std::string name;  // bare name, never "." or ".."
  bool isDir;        // a directory itself; a symbolic link to one is not
};

enum class PathKind { Missing, File, Directory };

// A file open for sequential reading; closed when destroyed.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to n bytes into buf: the count read, 0 at end of file, -1 on a read error.
  virtual long read(char* buf, size_t n) = 0;
};

// A file open for writing. Data reaches the file as written (append) or only when commit()
// succeeds (replace). Destroying an uncommitted replacement discards it and leaves the old
// file exactly as it was.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // False once any write has failed; later writes are ignored.
  virtual bool write(std::string_view data) = 0;
  // Finishes the file: an append is flushed and closed, a replacement is flushed, synced and
  // renamed over its target. False when anything failed; a failed replacement is discarded.
  virtual bool commit() = 0;
};

// What a directory walk does after visiting a directory.
enum class WalkAction { Descend, Prune, Stop };

// Called once per directory the walk could open, parent before children. `path` is the
// directory's path: the walk's start as given, then "/" and a bare name per level.
using DirVisitor = std::function<WalkAction(const std::string& path)>;

using RemoveFailure = std::function<void(const std::string& name, bool isDir)>;

class Platform {
 public:
  virtual ~Platform() = default;

  // Environment: the value, or nullopt when the variable is unset (a set, empty value is "").
  virtual std::optional<std::string> getenv(const char* name) = 0;

  // Current directory ("c:/src" form when a drive is current), nullopt on failure.
  virtual std::optional<std::string> getcwd() = 0;
  // 0 on success. "x:" with a known drive also makes that drive current; "x:" alone only
  // switches the drive.
  virtual int chdir(const std::string& path) = 0;
  // Current drive number (0 for a:), or -1 when there is none.
  virtual int getdisk() = 0;
  // Makes drive `drive` current when it exists; otherwise nothing.
  virtual void setdisk(int drive) = 0;
  // Whether drive `drive` exists.
  virtual bool hasDrive(int drive) = 0;
  // Whether "\" separates path components as "/" does.
  virtual bool backslashIsSeparator() = 0;

  virtual int mkdir(const std::string& path) = 0;
  virtual int rmdir(const std::string& path) = 0;
  // Deletes a file or a symbolic link (never what a link points to).
  virtual int remove(const std::string& path) = 0;
  // Kind of the path; a symbolic link counts as what it points to.
  virtual PathKind stat(const std::string& path) = 0;
  // Kind of the path itself; a symbolic link counts as a file.
  virtual PathKind lstat(const std::string& path) = 0;
  // Whether the path is a directory that can be opened for listing.
  virtual bool canOpenDir(const std::string& path) = 0;
  // One directory's entries in file-system order, "." and ".." left out; nullopt when the
  // directory cannot be read.
  virtual std::optional<std::vector<DirEntry>> listDir(const std::string& path) = 0;
  // Walks the directories below `start` (and `start` itself first), depth first, in
  // file-system order, without following symbolic links. Directories that cannot be opened are
  // left out with everything below them. False when `start` itself cannot be opened.
  virtual bool walkDirs(const std::string& start, const DirVisitor& visit) = 0;
  // Removes everything inside the directory `dir`, at any depth: in each directory its files
  // (and links, removed as entries) first, then each subdirectory's contents and the
  // subdirectory itself. Every directory is opened relative to its parent without following a
  // link, so a directory swapped for a link while the removal runs is never followed.
  // `failed` hears of each entry that could not be removed (bare name, whether a directory).
  // False when `dir` itself cannot be opened.
  virtual bool removeContents(const std::string& dir, const RemoveFailure& failed) = 0;

  // Null when the file cannot be opened.
  virtual std::unique_ptr<InputFile> openRead(const std::string& path) = 0;
  // Opens for appending, creating the file when needed. Null on failure.
  virtual std::unique_ptr<OutputFile> openAppend(const std::string& path) = 0;
  // Opens a replacement: a temporary file beside `path` (beside a symbolic link's target when
  // `path` is one) that commit() renames over it. Null when the temporary cannot be created.
  virtual std::unique_ptr<OutputFile> openReplace(const std::string& path) = 0;
};

// The platform in force.
Platform& sys();

// Installs a platform for the lifetime of this object (tests), restoring the previous one after.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& p);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
};

// The real platform. Linux has no drives: no drive can be made current, paths never carry one,
// and a backslash is an ordinary character of a name.
class PosixPlatform : public Platform {
 public:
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
  bool removeContents(const std::string& dir, const RemoveFailure& failed) override;
  std::unique_ptr<InputFile> openRead(const std::string& path) override;
  std::unique_ptr<OutputFile> openAppend(const std::string& path) override;
  std::unique_ptr<OutputFile> openReplace(const std::string& path) override;
};

}  // namespace kel
