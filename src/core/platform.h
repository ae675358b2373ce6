// The one seam between kel and the operating system.
//
// Every call kel makes to the file system, the environment or the current directory goes through
// `sys()`, the Platform in force. The real one is PosixPlatform; tests install another (one with
// drives, a fault-injecting wrapper) with ScopedPlatform. Failures come back as values; the caller
// owns the message.
#pragma once

#include <chrono>
#include <cstdint>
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

// What a replacement waits for before it takes the old file's place. Either way the file is
// whole: readers see the old file or the new one, never a mix. Synced also waits until the new
// data is on the disk, so that not even a power cut can leave an empty file behind; Unsynced
// leaves that to the system, for small files that a run must not wait on the disk for.
enum class Durability { Synced, Unsynced };

// What a path names, whatever the path: the same file system object has the same identity.
struct FileId {
  uint64_t dev = 0;
  uint64_t ino = 0;
  bool operator==(const FileId&) const = default;
};

// Why the platform declined a file that it could have opened. Reading takes regular files only
// (the null device reads as an empty file); writing takes regular files and missing ones, and
// writes a character device or a FIFO where it stands.
enum class Refusal {
  None,
  // Reading: anything but a regular file or a directory (which is no file, an ordinary
  // failure). Writing: a block device, a socket.
  NotRegular,
  // A FIFO that no process has open for reading: writing would block.
  NoReader,
  // A symbolic link in a directory that others can write, owned neither by the user nor by the
  // directory's owner: someone may have planted it to turn the write elsewhere.
  SharedLink,
};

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
  // Finishes the file: an append is flushed and closed, a replacement is flushed, synced when
  // asked to and renamed over its target. False when anything failed; a failed replacement is
  // discarded.
  virtual bool commit() = 0;
};

// A lock held on a data file, so that no other run reads, changes or replaces the file meanwhile;
// let go when destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Why the lock of a data file could not be taken.
struct LockError {
  enum class Kind {
    None,
    // Another process held it for the whole time allowed.
    Busy,
    // The file system keeps no locks.
    Unsupported,
    // Something other than a regular file stands where the lock file belongs.
    NotRegular,
    // The lock file could not be opened or made; `error` is the errno.
    NoLockFile,
  };
  Kind kind = Kind::None;
  std::string lockFile;  // the lock file's path, when known
  int error = 0;
};

// What a directory walk does after visiting a directory.
enum class WalkAction { Descend, Prune, Stop };

// Called once per directory the walk could open, parent before children. `path` is the
// directory's path: the walk's start as given, then "/" and a bare name per level.
using DirVisitor = std::function<WalkAction(const std::string& path)>;

// What a walk in order makes of one directory: it appends the directory's text to `out` and
// says Descend, or leaves `out` as it was and says Prune or Stop. A walk may call it on several
// threads at once, each with an `out` of its own, so it must touch nothing that they share.
using DirFormatter = std::function<WalkAction(const std::string& path, std::string& out)>;

// Takes the text of a walk in order, whole directories at a time, and how many directories it
// holds; false stops the walk.
using WalkSink = std::function<bool(std::string_view piece, size_t dirs)>;

// A directory held open. Names given to it are bare names of its entries, and no call follows a
// symbolic link. What it does reaches the directory it was opened as, wherever that directory is
// moved meanwhile and whatever takes its old place.
class DirHandle {
 public:
  virtual ~DirHandle() = default;
  virtual FileId id() = 0;
  // Its full path, as the platform's current directory names it (see Platform::getcwd); nullopt
  // when it has none (removed) or none that the platform can name (too long).
  virtual std::optional<std::string> path() = 0;
  // Its entries in file-system order, "." and ".." left out; nullopt when it cannot be listed.
  virtual std::optional<std::vector<DirEntry>> entries() = 0;
  // Its subdirectory `name`; null when that is no directory (a link is none) or cannot be opened.
  virtual std::unique_ptr<DirHandle> openDir(const std::string& name) = 0;
  // Deletes its entry `name`, which is no directory (a link goes as an entry). 0 on success.
  virtual int removeFile(const std::string& name) = 0;
  // Removes its empty subdirectory `name`, only while that still is `expected` when one is
  // given. 0 on success.
  virtual int removeDir(const std::string& name, const std::optional<FileId>& expected) = 0;
  // Removes this directory, then empty, from the directory that holds it: the entry `name` there
  // when that still is this directory, else whichever entry is. Non-zero for a root, which no
  // directory holds, and when no entry is this directory.
  virtual int removeSelf(const std::string& name) = 0;
};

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
  // The same walk, handing the text that `format` makes of each directory to `sink`, in the
  // walk's order: the start's text alone first (a sink can show progress at once), then pieces of
  // many directories. It may read directories on several threads at once; `sink` is called on
  // the calling thread only. This one makes the text as walkDirs visits.
  virtual bool walkDirsInOrder(const std::string& start, const DirFormatter& format,
                               const WalkSink& sink);
  // Opens the directory `path` names, without following a symbolic link at its last component;
  // null when that is a link, a file, nothing, or a directory that cannot be opened.
  virtual std::unique_ptr<DirHandle> openDir(const std::string& path) = 0;
  // The identity of what `path` names (links followed); nullopt when it names nothing.
  virtual std::optional<FileId> fileId(const std::string& path) = 0;

  // The opening calls return null when the file cannot be opened; `why`, when given, learns
  // whether the platform refused it (see Refusal) and is None otherwise.
  //
  // Opens a regular file for reading.
  virtual std::unique_ptr<InputFile> openRead(const std::string& path, Refusal* why) = 0;
  // Opens for appending, creating a missing file. What is written to a regular file begins a
  // line of its own: a line feed goes first when the file's last byte is none.
  virtual std::unique_ptr<OutputFile> openAppend(const std::string& path, Refusal* why) = 0;
  // Opens a replacement: a temporary file beside `path` (beside a symbolic link's target when
  // `path` is one) that commit() renames over it. A successful commit also removes the
  // temporaries that replacements of the same file left behind when they were killed, once no
  // running process holds them (not in a directory that others can write). A character device
  // or a FIFO is written where it stands instead.
  virtual std::unique_ptr<OutputFile> openReplace(const std::string& path, Durability durability,
                                                  Refusal* why) = 0;

  // Opens a regular file to read what is appended to it from now on: reading starts at its
  // present end, after the line being written there, if any. It reads that same file even when
  // another takes its place. Null when there is no such file.
  virtual std::unique_ptr<InputFile> openAppended(const std::string& path) = 0;

  // Takes the lock of the data file `path`: an exclusive flock on the lock file beside the file
  // (beside a symbolic link's target when `path` is one), named "." + the file's name + ".lock"
  // and made when missing, waiting at most `wait` while another process holds it. Where no lock
  // file can be made because the directory takes no new files (read-only, not writable, missing)
  // no process of this user can replace the file either: the lock holds nothing then, and
  // whatever is tried on the file fails or succeeds on its own. Null when the lock could not be
  // taken; `why` then says why.
  virtual std::unique_ptr<FileLock> lock(const std::string& path, std::chrono::milliseconds wait,
                                         LockError* why) = 0;

  std::unique_ptr<InputFile> openRead(const std::string& path) { return openRead(path, nullptr); }
  std::unique_ptr<OutputFile> openAppend(const std::string& path) {
    return openAppend(path, nullptr);
  }
  std::unique_ptr<OutputFile> openReplace(const std::string& path,
                                          Durability durability = Durability::Synced) {
    return openReplace(path, durability, nullptr);
  }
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
  using Platform::openAppend;
  using Platform::openRead;
  using Platform::openReplace;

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
  // Reads directories on several threads where the machine has the processors for it.
  bool walkDirsInOrder(const std::string& start, const DirFormatter& format,
                       const WalkSink& sink) override;
  std::unique_ptr<DirHandle> openDir(const std::string& path) override;
  std::optional<FileId> fileId(const std::string& path) override;
  std::unique_ptr<InputFile> openRead(const std::string& path, Refusal* why) override;
  std::unique_ptr<OutputFile> openAppend(const std::string& path, Refusal* why) override;
  std::unique_ptr<OutputFile> openReplace(const std::string& path, Durability durability,
                                          Refusal* why) override;
  std::unique_ptr<InputFile> openAppended(const std::string& path) override;
  std::unique_ptr<FileLock> lock(const std::string& path, std::chrono::milliseconds wait,
                                 LockError* why) override;
};

}  // namespace kel
