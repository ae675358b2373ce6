/*
 * Runs the kel binary as a child process for end-to-end tests, in two ways. kel() forks one run
 * whose standard input is a pipe and whose output and error are pipes or raw terminals, feeds it
 * input from a poll loop (optionally held back until a prompt appears), collects both outputs and
 * kills it at a deadline. start() forks several runs behind a ready/go pipe barrier, sending their
 * output to files in a directory kept in outputs_ and recording them in started_; finish() reaps
 * them and reads those files, and TearDown() finishes any left over. Both paths build the child's
 * environment with environment() and enter its directory with enter().
 */
#include "world.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kel::e2e {

namespace fs = std::filesystem;

namespace {

// A terminal in raw mode, so that output passes unchanged: ends[0] its master side (read),
// ends[1] the terminal itself (kel's side).
bool openTerminal(int ends[2]) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
  // The raw mode is set on kel's side, so that no line discipline rewrites what kel writes before
  // it reaches the master side.
  termios mode{};
  ::tcgetattr(slave, &mode);
  ::cfmakeraw(&mode);
  ::tcsetattr(slave, TCSANOW, &mode);
  ends[0] = master;
  ends[1] = slave;
  return true;
}

std::string binary() {
  const char* bin = std::getenv("KEL_BIN");
  return bin != nullptr ? bin : "kel";
}

}  // namespace

void World::SetUp() {
  // The world's own path, symbolic links resolved, is what kel reports.
  ASSERT_NO_FATAL_FAILURE(TempDir::SetUp());
  fs::create_directories(home());
}

Result World::kel(const std::vector<std::string>& args, const std::string& input,
                  const std::string& cwd,
                  const std::map<std::string, std::optional<std::string>>& env) {
  return kel(args, Session{.input = input, .cwd = cwd, .env = env});
}

namespace {

// chdir, a component at a time when the path is too long to be taken whole.
int enter(const std::string& dir) {
  // Only ENAMETOOLONG leads to the step-by-step walk; any other chdir failure is returned at once.
  if (::chdir(dir.c_str()) == 0) return 0;
  if (errno != ENAMETOOLONG) return -1;
  if (dir[0] == '/' && ::chdir("/") != 0) return -1;
  // Empty components are skipped: for "/a//b", chdir("/") runs, then "a" (from 1 to 2), the empty
  // piece between 3 and 3 is passed over, then "b".
  size_t from = 0;
  while (from < dir.size()) {
    size_t slash = dir.find('/', from);
    if (slash == std::string::npos) slash = dir.size();
    if (slash > from && ::chdir(dir.substr(from, slash - from).c_str()) != 0) return -1;
    from = slash + 1;
  }
  return 0;
}

}  // namespace

std::vector<std::string> World::environment(
    const std::map<std::string, std::optional<std::string>>& env) const {
  // Defaults come first; PATH falls back to "/usr/bin:/bin" when the test's own environment has
  // none.
  std::map<std::string, std::optional<std::string>> vars = {
      {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
      {"KELHOME", home()},
      {"HOME", home()},
      {"KELGOFILE", goFile()},
      {"LANG", "C.UTF-8"},
  };
  // The caller's entries override the defaults; a nullopt stays in the map here and is dropped
  // below, which is how a variable gets unset.
  for (const auto& [k, v] : env) vars[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : vars)
    if (v) envStrings.push_back(k + "=" + *v);
  return envStrings;
}

Result World::kel(const std::vector<std::string>& args, const Session& session) {
  std::vector<std::string> envStrings = environment(session.env);

  // [0] is the reading end, [1] the writing end, as pipe() gives them.
  int in[2], out[2], err[2];
  // A failed setup returns a default Result, whose status is -1.
  if (::pipe(in) != 0) return {};
  if (session.terminal) {
    if (!openTerminal(out) || !openTerminal(err)) return {};
  } else if (::pipe(out) != 0 || ::pipe(err) != 0) {
    return {};
  }
  std::string dir = session.cwd.empty() ? root() : session.cwd;
  std::string bin = binary();
  pid_t pid = ::fork();
  // In the child all six descriptors are closed after dup2, so that only 0, 1 and 2 stay open and
  // kel sees end of input once the parent closes its writing end.
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    // Exit 126 means the directory could not be entered, 127 that execve failed.
    if (enter(dir) != 0) ::_exit(126);
    if (session.inChild) session.inChild();
    std::vector<char*> argv{bin.data()};
    std::vector<std::string> argCopies(args);
    for (auto& a : argCopies) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(bin.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);

  Result result;
  const std::string& input = session.input;
  size_t written = 0;
  // With no prompt and no input, standard input is closed at once, so kel reads end of file
  // straight away.
  bool released = session.prompt.empty();
  if (released && input.empty()) {
    ::close(in[1]);
    in[1] = -1;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(session.timeoutSeconds);
  bool killed = false;
  // The loop ends once every descriptor has been closed; standard input is only polled after it is
  // released.
  while (true) {
    std::vector<pollfd> fds;
    if (in[1] >= 0 && released) fds.push_back({in[1], POLLOUT, 0});
    if (out[0] >= 0) fds.push_back({out[0], POLLIN, 0});
    if (err[0] >= 0) fds.push_back({err[0], POLLIN, 0});
    if (fds.empty()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The timeout is what is left of the deadline; after the kill it waits up to five more seconds
    // for the outputs to drain and then gives up.
    if (::poll(fds.data(), fds.size(), killed ? 5000 : std::max<int>(0, int(left.count()))) <= 0) {
      if (killed) break;
      ::kill(pid, SIGKILL);
      killed = true;
      continue;
    }
    for (auto& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in[1]) {
        // Writes as much as the pipe takes; standard input is closed once all of it is written or
        // a write fails.
        ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        if (n <= 0 || written == input.size()) {
          ::close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      char buf[8192];
      // A read of 0 or less means the end: 0 at the end of a pipe, and an error from a terminal's
      // master side once kel's side is gone.
      ssize_t n = ::read(p.fd, buf, sizeof buf);
      std::string& sink = p.fd == out[0] ? result.out : result.err;
      if (n > 0) {
        sink.append(buf, static_cast<size_t>(n));
      } else {
        ::close(p.fd);
        (p.fd == out[0] ? out[0] : err[0]) = -1;
      }
    }
    // The whole output so far is searched each round, so a prompt split across two reads is still
    // found; atPrompt runs before any input is let through.
    if (!released && result.out.find(session.prompt) != std::string::npos) {
      if (session.atPrompt) session.atPrompt();
      released = true;
      if (input.empty() && in[1] >= 0) {
        ::close(in[1]);
        in[1] = -1;
      }
    }
  }
  for (int fd : {in[1], out[0], err[0]})
    if (fd >= 0) ::close(fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A run killed by a signal reports 128 plus its number, e.g. 137 for SIGKILL.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::vector<int> World::start(const std::vector<Launch>& runs) {
  std::vector<int> pids;
  // One output directory serves every start() of this World.
  if (outputs_.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "kel-runs-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return pids;
    outputs_ = tmpl;
  }
  // Every run writes a byte to `ready` once it has started and then waits for `go` to close.
  int ready[2], go[2];
  // O_CLOEXEC keeps both barrier pipes out of kel once execve succeeds.
  if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) return pids;
  const std::string bin = binary();
  for (const auto& run : runs) {
    std::vector<std::string> envStrings = environment(run.env);
    const std::string dir = run.cwd.empty() ? root() : run.cwd;
    // Files are named by the run's index in started_, so runs from several calls never share a
    // file.
    const std::string name = outputs_ + "/" + std::to_string(started_.size());
    Started s{-1, name + ".out", name + ".err"};
    std::vector<std::string> args{bin};
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    s.pid = ::fork();
    if (s.pid == 0) {
      ::close(go[1]);
      int in = ::open("/dev/null", O_RDONLY);
      int out = ::open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = ::open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const bool ok = in >= 0 && out >= 0 && err >= 0 && ::dup2(in, 0) >= 0 &&
                      ::dup2(out, 1) >= 0 && ::dup2(err, 2) >= 0 && enter(dir) == 0;
      char c = 0;
      // Ready even when it failed, so that the others do not wait for it.
      if (::write(ready[1], &c, 1) != 1 || !ok) ::_exit(126);
      while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
      }
      ::execve(bin.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    // A failed fork stops launching; the runs started before it are still returned.
    if (s.pid < 0) break;
    pids.push_back(s.pid);
    started_.push_back(std::move(s));
  }
  ::close(ready[1]);
  ::close(go[0]);
  // One byte is read per run, then closing go[1] releases them all at once.
  for (size_t n = 0; n < pids.size();) {
    char c;
    ssize_t got = ::read(ready[0], &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    ++n;
  }
  ::close(ready[0]);
  ::close(go[1]);
  return pids;
}

std::vector<Result> World::finish(int timeoutSeconds) {
  std::vector<Result> results(started_.size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  size_t left = started_.size();
  std::vector<bool> done(started_.size(), false);
  while (left > 0) {
    int status = 0;
    // WNOHANG polls every 2 ms: 0 means no run has ended yet, a negative value ends the wait.
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      for (size_t i = 0; i < started_.size(); ++i) {
        if (started_[i].pid != pid || done[i]) continue;
        done[i] = true;
        --left;
        results[i].status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      continue;
    }
    if (pid < 0) break;
    // Past the deadline every unfinished run is sent SIGKILL on each round; with a timeout of 0
    // that happens on the first round.
    if (std::chrono::steady_clock::now() >= deadline) {
      for (size_t i = 0; i < started_.size(); ++i)
        if (!done[i]) ::kill(started_[i].pid, SIGKILL);
    }
    ::usleep(2000);
  }
  // A run that was never reaped keeps status -1, but its output files are still read and removed.
  for (size_t i = 0; i < started_.size(); ++i) {
    results[i].out = readFile(started_[i].out);
    results[i].err = readFile(started_[i].err);
    ::unlink(started_[i].out.c_str());
    ::unlink(started_[i].err.c_str());
  }
  started_.clear();
  return results;
}

// The file may still be growing; an unknown pid gives "".
std::string World::errorSoFar(int pid) const {
  for (const auto& s : started_)
    if (s.pid == pid) return readFile(s.err);
  return "";
}

void World::TearDown() {
  // Runs still going are killed and their files removed, so that rmdir can remove the now empty
  // directory.
  if (!started_.empty()) finish(0);
  if (!outputs_.empty()) ::rmdir(outputs_.c_str());
  TempDir::TearDown();
}

std::string World::wentTo() {
  if (!exists(goFile())) return "";
  std::string s = readFile(goFile());
  ::unlink(goFile().c_str());
  // Only one trailing line feed is dropped.
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

void World::mkdirs(const std::vector<std::string>& rels) {
  for (const auto& r : rels) fs::create_directories(at(r));
}

bool World::exists(const std::string& path) {
  struct stat st;
  // lstat does not follow symbolic links, so a dangling link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace kel::e2e
