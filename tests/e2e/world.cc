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
  if (::chdir(dir.c_str()) == 0) return 0;
  if (errno != ENAMETOOLONG) return -1;
  if (dir[0] == '/' && ::chdir("/") != 0) return -1;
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

Result World::kel(const std::vector<std::string>& args, const Session& session) {
  std::map<std::string, std::optional<std::string>> vars = {
      {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
      {"KELHOME", home()},
      {"HOME", home()},
      {"KELGOFILE", goFile()},
      {"LANG", "C.UTF-8"},
  };
  for (const auto& [k, v] : session.env) vars[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : vars)
    if (v) envStrings.push_back(k + "=" + *v);

  // [0] is the reading end, [1] the writing end, as pipe() gives them.
  int in[2], out[2], err[2];
  if (::pipe(in) != 0) return {};
  if (session.terminal) {
    if (!openTerminal(out) || !openTerminal(err)) return {};
  } else if (::pipe(out) != 0 || ::pipe(err) != 0) {
    return {};
  }
  std::string dir = session.cwd.empty() ? root() : session.cwd;
  std::string bin = binary();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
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
  bool released = session.prompt.empty();
  if (released && input.empty()) {
    ::close(in[1]);
    in[1] = -1;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(session.timeoutSeconds);
  bool killed = false;
  while (true) {
    std::vector<pollfd> fds;
    if (in[1] >= 0 && released) fds.push_back({in[1], POLLOUT, 0});
    if (out[0] >= 0) fds.push_back({out[0], POLLIN, 0});
    if (err[0] >= 0) fds.push_back({err[0], POLLIN, 0});
    if (fds.empty()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (::poll(fds.data(), fds.size(), killed ? 5000 : std::max<int>(0, int(left.count()))) <= 0) {
      if (killed) break;
      ::kill(pid, SIGKILL);
      killed = true;
      continue;
    }
    for (auto& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in[1]) {
        ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        if (n <= 0 || written == input.size()) {
          ::close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      char buf[8192];
      ssize_t n = ::read(p.fd, buf, sizeof buf);
      std::string& sink = p.fd == out[0] ? result.out : result.err;
      if (n > 0) {
        sink.append(buf, static_cast<size_t>(n));
      } else {
        ::close(p.fd);
        (p.fd == out[0] ? out[0] : err[0]) = -1;
      }
    }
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
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string World::wentTo() {
  if (!exists(goFile())) return "";
  std::string s = readFile(goFile());
  ::unlink(goFile().c_str());
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

void World::mkdirs(const std::vector<std::string>& rels) {
  for (const auto& r : rels) fs::create_directories(at(r));
}

bool World::exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace kel::e2e
