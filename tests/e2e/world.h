// A temporary world for running the installed kel: its own KELHOME, a directory tree to roam
// and a KELGOFILE, all below one temporary directory that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "test_util.h"

namespace kel::e2e {

// What a choice without "-o" says when standard input is not a terminal, before it falls back
// to the console list.
inline const std::string kNoScreen =
    "Kel: cannot start the full screen: standard input is not a terminal.\n";

struct Result {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal
};

// How to run kel, beyond its arguments.
struct Session {
  std::string input{};  // fed on standard input
  std::string cwd{};    // default: root(); may be longer than the system's path limit
  std::map<std::string, std::optional<std::string>> env{};  // on top of World's (nullopt unsets)
  // Run in the child, in `cwd`, right before kel starts.
  std::function<void()> inChild{};
  // `input` is held back until standard output holds `prompt`, and `atPrompt` runs first.
  std::string prompt{};
  std::function<void()> atPrompt{};
  // A run still going after this many seconds is killed (status 128 + SIGKILL).
  int timeoutSeconds = 30;
  // Standard output and standard error each on a terminal of its own (in raw mode, so that the
  // bytes arrive as kel wrote them) instead of a pipe.
  bool terminal = false;
};

// One run of kel among several started at once (World::start).
struct Launch {
  std::vector<std::string> args;
  std::string cwd{};  // default: root()
  std::map<std::string, std::optional<std::string>> env{};
};

class World : public TempDir {
 public:
  static void writeFile(const std::string& path, const std::string& content) {
    writeWholeFile(path, content);
  }
  static std::string readFile(const std::string& path) { return readWholeFile(path); }
  static bool exists(const std::string& path);

 protected:
  void SetUp() override;

  // Runs kel with `args` in directory `cwd` (default: root()), feeding `input` on standard
  // input. The environment holds PATH, KELHOME=home(), KELGOFILE=goFile() and `env` on top
  // (a nullopt value unsets the variable).
  Result kel(const std::vector<std::string>& args, const std::string& input = "",
             const std::string& cwd = "",
             const std::map<std::string, std::optional<std::string>>& env = {});
  Result kel(const std::vector<std::string>& args, const Session& session);

  // Starts the runs in the background, all at the same moment: each waits at a barrier until
  // every one of them has started. Standard input is empty; the environment is as for kel().
  // Returns their process ids, in order. Runs started by several calls are finished together.
  std::vector<int> start(const std::vector<Launch>& runs);
  // Waits for every run started and not yet finished and returns their results, in the order
  // they were started. A run still going after `timeoutSeconds` is killed.
  std::vector<Result> finish(int timeoutSeconds = 60);
  // What the started run `pid` has written to standard error so far.
  std::string errorSoFar(int pid) const;

  // The directory the last run handed to the shell, without its line feed; "" when the run
  // wrote no KELGOFILE. Removes the file, so every run is judged on its own.
  std::string wentTo();

  const std::string& root() const { return dir_; }
  std::string home() const { return dir_ + "/home"; }
  std::string goFile() const { return dir_ + "/go"; }
  // root() + "/" + rel
  std::string at(const std::string& rel) const { return dir_ + "/" + rel; }

  // Creates each directory (with parents) below root().
  void mkdirs(const std::vector<std::string>& rels);

  void TearDown() override;

 private:
  // The environment of a run: see kel().
  std::vector<std::string> environment(
      const std::map<std::string, std::optional<std::string>>& env) const;

  // Runs started and not yet finished: their process ids and the files their standard output
  // and error go to, in a directory of their own.
  struct Started {
    int pid;
    std::string out;
    std::string err;
  };
  std::vector<Started> started_;
  std::string outputs_;
};

}  // namespace kel::e2e
