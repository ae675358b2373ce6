// The directory walk, on one thread or several, with its text in exactly the order of a walk on
// one thread.
//
// A walk is split into tasks. The first task is the start directory and everything below it.
// When a thread runs out of work, a busy thread gives it part of its own: the later half of the
// subdirectories still to visit at the shallowest level of its current path, as a new task. The
// giver leaves a place for that task's text: when it has finished that level, the text it made
// so far is closed as a piece, and the given task's whole text follows it. So each task's text
// is a list of pieces, each either text or the place of another task, and the text of the walk
// is that list read from the first task down, which is how the calling thread hands it to the
// sink. Text made ahead of the sink is held up to WalkTuning::aheadLimit; past it, threads wait
// unless the sink is waiting for their own task.
#include "core/posix_walk.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/posix_fd.h"
#include "core/text.h"

namespace kel {

namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct WalkTask;

// A part of a task's text: text made by its thread, or the place of another task's whole text.
struct WalkPiece {
  std::string text;
  size_t dirs = 0;
  std::shared_ptr<WalkTask> task;
};

// The subtrees of the subdirectories `names` (each ended by a NUL) of the directory open as
// `parent` at `path`; for the first task, the start directory and everything below it.
struct WalkTask {
  explicit WalkTask(int fd = -1) : parent(fd) {}
  Fd parent;
  std::string path;
  std::string names;
  // Guarded by the walk's mutex.
  std::deque<WalkPiece> pieces;
  bool done = false;
};

// A directory of a thread's current path whose subdirectories are being visited.
struct Level {
  int fd;            // the directory, open; children are opened relative to it
  size_t pathSize;   // length of its path
  size_t namesFrom;  // where its subdirectory names begin in the thread's name store
  size_t next;       // the next name to visit
  size_t namesTo;    // where the names still to visit here end
  // Tasks given away from this level, in the order of their text.
  std::vector<std::shared_ptr<WalkTask>> given;
};

class OrderedWalk {
 public:
  OrderedWalk(const DirFormatter& format, const WalkSink& sink, const WalkTuning& tuning)
      : format_(format), sink_(sink), tuning_(tuning) {}
  OrderedWalk(const OrderedWalk&) = delete;
  OrderedWalk& operator=(const OrderedWalk&) = delete;
  ~OrderedWalk() { joinHelpers(); }

  // Walks from the directory open as `startFd`, which it takes over.
  void run(Fd& startFd, const std::string& start);

 private:
  class Runner;
  friend class Runner;

  // Hands the text that is due to the sink; called on the calling thread, with the lock held.
  void writeDue(std::unique_lock<std::mutex>& lock);
  // The task whose text the sink waits for; with the lock held.
  const WalkTask* due() const { return cursor_.empty() ? nullptr : cursor_.back().get(); }
  // Keeps `wanted_` in step; with the lock held.
  void countWanted() { wanted_.store(idle_ - static_cast<int>(queue_.size())); }
  void stopAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
    forWork_.notify_all();
    forText_.notify_all();
    forRoom_.notify_all();
  }
  // Runs the first queued task on `runner`, without the lock meanwhile.
  void runNext(Runner& runner, std::unique_lock<std::mutex>& lock);
  // Waits on `cv` as a thread that would take a task.
  void waitForWork(std::condition_variable& cv, std::unique_lock<std::mutex>& lock) {
    ++idle_;
    countWanted();
    cv.wait(lock);
    --idle_;
    countWanted();
  }
  // The loop of a thread other than the calling one: runs the tasks given to it.
  void help();
  void helpOrFail();
  // Stops the other threads and waits for them.
  void joinHelpers() {
    stopAll();
    for (auto& helper : helpers_) helper.join();
    helpers_.clear();
  }

  const DirFormatter& format_;
  const WalkSink& sink_;
  const WalkTuning tuning_;

  std::mutex mutex_;
  // Other threads wait for a task here,
  std::condition_variable forWork_;
  // the calling thread for text to hand on or a task,
  std::condition_variable forText_;
  // and a thread past the limit on text held ahead for the sink to take some or reach its task.
  std::condition_variable forRoom_;
  std::deque<std::shared_ptr<WalkTask>> queue_;
  // The tasks the sink is reading, outermost first.
  std::vector<std::shared_ptr<WalkTask>> cursor_;
  size_t ahead_ = 0;  // bytes in pieces not yet handed to the sink
  int idle_ = 0;      // threads waiting for a task
  std::exception_ptr failure_;
  std::vector<std::thread> helpers_;
  // Read without the lock, as hints between directories.
  std::atomic<int> wanted_{0};  // idle threads that no queued task waits for
  std::atomic<bool> stop_{false};
};

// One thread's depth-first walk of one task after another.
class OrderedWalk::Runner {
 public:
  Runner(OrderedWalk& walk, bool calling) : walk_(walk), calling_(calling), buf_(1 << 16) {}
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;
  ~Runner() { closeLevels(); }

  // Runs the first task: the directory open as `fd` at `start`, and all below it.
  void runStart(const std::shared_ptr<WalkTask>& task, Fd& fd, const std::string& start) {
    path_ = start;
    enter(fd.release());
    handOn(*task, false);
    walk(task);
  }

  // Runs a task that another thread gave away.
  void runGiven(const std::shared_ptr<WalkTask>& task) {
    path_ = task->path;
    const size_t from = names_.size();
    names_ += task->names;
    levels_.push_back({task->parent.release(), path_.size(), from, from, names_.size(), {}});
    walk(task);
  }

 private:
  // Visits the directory open as `fd` at `path_`: its text goes to text_, and a directory to
  // descend into joins the levels.
  void enter(int fd) {
    Fd dir(fd);
    const WalkAction action = walk_.format_(path_, text_);
    if (action == WalkAction::Stop) walk_.stopAll();
    if (action != WalkAction::Descend) return;
    ++dirs_;
    const size_t from = names_.size();
    forEachEntry(dir.get(), buf_, [this](const char* name, bool isDir) {
      if (isDir) names_.append(name, std::strlen(name) + 1);
    });
    if (names_.size() == from) return;
    levels_.push_back({dir.release(), path_.size(), from, from, names_.size(), {}});
  }

  void walk(const std::shared_ptr<WalkTask>& task) {
    while (!levels_.empty() && !walk_.stop_.load(std::memory_order_relaxed)) {
      Level& level = levels_.back();
      if (level.next == level.namesTo) {
        leaveLevel(*task);
        continue;
      }
      const char* name = names_.c_str() + level.next;
      const size_t nameSize = std::strlen(name);
      level.next += nameSize + 1;
      path_.resize(level.pathSize);
      if (path_.empty() || path_.back() != '/') path_ += '/';
      path_.append(name, nameSize);
      const int child = ::openat(level.fd, name, kOpenFlags);
      if (child >= 0) enter(child);
      if (text_.size() >= walk_.tuning_.pieceSize) handOn(*task, false);
      if (walk_.wanted_.load(std::memory_order_relaxed) > 0) giveAway();
    }
    closeLevels();
    handOn(*task, true);
  }

  // Closes the deepest level; the tasks given from it follow the text made so far.
  void leaveLevel(WalkTask& task) {
    Level& level = levels_.back();
    if (!level.given.empty()) {
      std::lock_guard<std::mutex> lock(walk_.mutex_);
      pushText(task);
      for (auto& given : level.given) task.pieces.push_back({{}, 0, std::move(given)});
      walk_.forText_.notify_one();
    }
    ::close(level.fd);
    names_.resize(level.namesFrom);
    levels_.pop_back();
  }

  void closeLevels() {
    for (const auto& level : levels_) ::close(level.fd);
    levels_.clear();
  }

  // Moves the text made so far into the task's pieces; with the lock held.
  void pushText(WalkTask& task) {
    if (text_.empty()) return;
    walk_.ahead_ += text_.size();
    task.pieces.push_back({std::move(text_), dirs_, nullptr});
    text_ = std::string();
    text_.reserve(walk_.tuning_.pieceSize + DD_MAXDIR);
    dirs_ = 0;
  }

  // Hands the text made so far on, and with `last` marks the task done. Past the limit on text
  // held ahead, waits until the sink waits for this task, or the text ahead has been taken; the
  // calling thread meanwhile hands on what is due.
  void handOn(WalkTask& task, bool last) {
    std::unique_lock<std::mutex> lock(walk_.mutex_);
    auto mustWait = [this, &task] {
      return !walk_.stop_.load() && walk_.ahead_ >= walk_.tuning_.aheadLimit &&
             walk_.due() != &task;
    };
    if (!calling_) {
      while (mustWait()) walk_.forRoom_.wait(lock);
      pushText(task);
      if (last) task.done = true;
      walk_.forText_.notify_one();
      return;
    }
    pushText(task);
    if (last) task.done = true;
    walk_.writeDue(lock);
    while (mustWait()) {
      walk_.forText_.wait(lock);
      walk_.writeDue(lock);
    }
  }

  // Gives the later half of the names still to visit at the shallowest level that has any to a
  // thread that waits for work.
  void giveAway() {
    std::lock_guard<std::mutex> lock(walk_.mutex_);
    if (walk_.idle_ <= static_cast<int>(walk_.queue_.size())) return;
    for (Level& level : levels_) {
      if (level.next == level.namesTo) continue;
      size_t count = 0;
      for (size_t at = level.next; at < level.namesTo; at += std::strlen(names_.c_str() + at) + 1)
        ++count;
      size_t from = level.next;
      for (size_t skip = count / 2; skip > 0; --skip)
        from += std::strlen(names_.c_str() + from) + 1;
      const int fd = ::fcntl(level.fd, F_DUPFD_CLOEXEC, 0);
      if (fd < 0) return;
      auto task = std::make_shared<WalkTask>(fd);
      task->path = path_.substr(0, level.pathSize);
      task->names = names_.substr(from, level.namesTo - from);
      level.namesTo = from;
      // Its text comes before that of the tasks given from here earlier, which hold later names.
      level.given.insert(level.given.begin(), task);
      walk_.queue_.push_back(std::move(task));
      walk_.countWanted();
      walk_.forWork_.notify_one();
      walk_.forText_.notify_one();
      return;
    }
  }

  OrderedWalk& walk_;
  const bool calling_;
  std::vector<char> buf_;
  std::string path_;
  std::string names_;  // the subdirectory names of every level, each ended by a NUL
  std::vector<Level> levels_;
  std::string text_;
  size_t dirs_ = 0;
};

void OrderedWalk::writeDue(std::unique_lock<std::mutex>& lock) {
  while (!cursor_.empty() && !stop_.load()) {
    WalkTask& task = *cursor_.back();
    if (task.pieces.empty()) {
      if (!task.done) return;
      cursor_.pop_back();
      forRoom_.notify_all();
      continue;
    }
    WalkPiece piece = std::move(task.pieces.front());
    task.pieces.pop_front();
    if (piece.task) {
      cursor_.push_back(std::move(piece.task));
      forRoom_.notify_all();
      continue;
    }
    ahead_ -= piece.text.size();
    lock.unlock();
    const bool ok = sink_(piece.text, piece.dirs);
    lock.lock();
    if (!ok) {
      lock.unlock();
      stopAll();
      lock.lock();
    }
    forRoom_.notify_all();
  }
}

void OrderedWalk::help() {
  Runner runner(*this, false);
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_.load()) {
    if (queue_.empty())
      waitForWork(forWork_, lock);
    else
      runNext(runner, lock);
  }
}

void OrderedWalk::runNext(Runner& runner, std::unique_lock<std::mutex>& lock) {
  auto task = std::move(queue_.front());
  queue_.pop_front();
  countWanted();
  lock.unlock();
  runner.runGiven(task);
  lock.lock();
}

// An exception cannot leave a thread: it ends the walk, and the calling thread throws it again.
void OrderedWalk::helpOrFail() {
  try {
    help();
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
    stopAll();
  }
}

void OrderedWalk::run(Fd& startFd, const std::string& start) {
  auto first = std::make_shared<WalkTask>();
  cursor_.push_back(first);
  for (unsigned i = 1; i < tuning_.threads; ++i) {
    try {
      helpers_.emplace_back([this] { helpOrFail(); });
    } catch (const std::system_error&) {
      break;  // fewer threads do the same walk
    }
  }

  Runner runner(*this, true);
  runner.runStart(first, startFd, start);
  first.reset();
  // The calling thread takes tasks too, and hands on the text as it comes due.
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    writeDue(lock);
    if (cursor_.empty() || stop_.load()) break;
    if (queue_.empty())
      waitForWork(forText_, lock);
    else
      runNext(runner, lock);
  }
  lock.unlock();
  joinHelpers();
  if (failure_) std::rethrow_exception(failure_);
}

// Processors this process may run on.
unsigned processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

// Room for the descriptors of `threads` threads under the limit on open files, raised for the
// walk when it is lower (up to what the system allows) and put back afterwards.
class FileRoom {
 public:
  explicit FileRoom(unsigned threads) {
    if (threads <= 1 || ::getrlimit(RLIMIT_NOFILE, &before_) != 0) return;
    rlim_t limit = before_.rlim_cur;
    const rlim_t need = threads * kPerThread + kReserve;
    if (limit != RLIM_INFINITY && limit < need) {
      struct rlimit raised = before_;
      raised.rlim_cur = before_.rlim_max == RLIM_INFINITY ? need : std::min(need, before_.rlim_max);
      if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
        raised_ = true;
        limit = raised.rlim_cur;
      }
    }
    threads_ = limit == RLIM_INFINITY || limit >= need
                   ? threads
                   : static_cast<unsigned>(limit > kReserve ? (limit - kReserve) / kPerThread : 1);
  }
  ~FileRoom() {
    if (raised_) ::setrlimit(RLIMIT_NOFILE, &before_);
  }
  FileRoom(const FileRoom&) = delete;
  FileRoom& operator=(const FileRoom&) = delete;

  unsigned threads() const { return std::max(threads_, 1u); }

 private:
  // A thread holds one descriptor per level of its path, and a path of DD_MAXDIR characters has
  // at most half as many levels.
  static constexpr rlim_t kPerThread = DD_MAXDIR / 2 + 8;
  static constexpr rlim_t kReserve = 64;
  struct rlimit before_ {};
  bool raised_ = false;
  unsigned threads_ = 1;
};

}  // namespace

WalkTuning defaultWalkTuning() {
  constexpr unsigned kMostThreads = 4;
  WalkTuning tuning;
  tuning.threads = std::min(processors(), kMostThreads);
  return tuning;
}

bool walkInOrder(const std::string& start, const DirFormatter& format, const WalkSink& sink,
                 const WalkTuning& tuning) {
  Fd fd(::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  const FileRoom room(tuning.threads);
  WalkTuning shared = tuning;
  shared.threads = room.threads();
  OrderedWalk walk(format, sink, shared);
  walk.run(fd, start);
  return true;
}

}  // namespace kel
