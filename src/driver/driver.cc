#include "driver/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "choose/console.h"
#include "core/datafile.h"
#include "core/interrupt.h"
#include "core/linereader.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/showpath.h"
#include "core/text.h"
#include "driver/texts.h"
#include "graph/browser.h"
#include "graph/tree.h"
#include "graph/treeline.h"
#include "match/aliases.h"
#include "match/complete.h"
#include "match/treedata.h"
#include "scan/dirs.h"
#include "scan/scanner.h"
#include "scan/treefile.h"
#include "stack/kelstack.h"
#include "stack/stackfile.h"

namespace kel {

namespace {

// Everything one run knows. Flags are as the command line left them.
struct Run {
  bool useHome = false;
  std::string homeDir;
  std::string treeFile;
  std::string extraFile;
  std::string banFile;
  std::string aliasFile;
  std::string stackFile;
  std::string scanRoot;

  bool quiet = true;
  bool quieter = false;
  bool ignoreCase = true;
  bool wildOnly = false;
  bool useNumbers = false;
  bool useStdout = false;
  bool justGo = false;
  bool keepPaths = false;
  bool directCd = false;
  int graphics = 0;  // 1 browse the tree, 2 dump it
  bool useDefaultTree = true;
  bool actionDone = false;
  bool stackRead = false;
  bool goToStackTarget = false;
  bool abortChoice = false;

  // What decides the exit status: 2 for an option kel does not know, else 1 when a job failed or
  // the run was to enter a directory and entered none, else 0.
  bool unknownOption = false;
  bool jobFailed = false;
  bool enterFailed = false;

  // Where the run started, and whether a removal ran and whether a directory was handed to the
  // shell: a removal may take away the directory the shell stands in.
  std::optional<std::string> startDir;
  bool removalRan = false;
  bool handedOff = false;

  std::string stackTarget;
  std::string dirName;
  std::string targetDir;
  // KELGOFILE as given ("" when unset), and made absolute at start-up: nullopt when it is
  // relative to a current directory that cannot be named.
  std::string goFile;
  std::optional<std::string> goFilePath;

  std::unique_ptr<nameset> perfectList = namesetNew();
  std::unique_ptr<nameset> wildList = namesetNew();
  std::unique_ptr<nameset> extraTreeFiles = namesetNew();
  std::unique_ptr<nameset> banList = namesetNew();
  std::unique_ptr<nameset> relativeTreeFiles = namesetNew();
  std::unique_ptr<nameset> excludeList = namesetNew();
  std::unique_ptr<KelStack> stack = KelStackNew(10);
};

// `s` cleaned, whatever its length.
std::string cleaned(std::string_view s) {
  std::string path(s);
  kel_fixpath(path, path.size() + 2);
  return path;
}

std::string inDirectory(const std::string& dir, const char* name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The home directory and the data files in it.
void locateDataFiles(Run& r) {
  auto home = sys().getenv("KELHOME");
  if (!home) home = sys().getenv("HOME");
  r.useHome = home.has_value();
  // Taken whole: cut to the size of a path buffer it could name another directory.
  r.homeDir = r.useHome ? *home : "/";
  kel_fixpath(r.homeDir, r.homeDir.size() + 2);
  r.treeFile = inDirectory(r.homeDir, "treedata.kel");
  r.extraFile = inDirectory(r.homeDir, "extra.kel");
  r.banFile = inDirectory(r.homeDir, "ban.kel");
  r.aliasFile = inDirectory(r.homeDir, "alias.kel");
  // Without a home directory the stack lives on drive c: where drives exist, else in "/".
  r.stackFile = r.useHome                   ? inDirectory(r.homeDir, "stack.kel")
                : sys().hasDrive('c' - 'a') ? "c:/stack.kel"
                                            : "/stack.kel";
  r.scanRoot = r.homeDir;
}

void startUp(Run& r) {
  locateDataFiles(r);
  r.startDir = sys().getcwd();
  // The hand-off file is named before any change of directory can change what a relative name
  // means. It stays empty when the run is interrupted; it goes then too.
  r.goFile = sys().getenv("KELGOFILE").value_or("");
  if (!r.goFile.empty()) {
    r.goFilePath = r.goFile;
    if (r.goFile.front() != '/') {
      r.goFilePath =
          r.startDir ? std::optional(inDirectory(*r.startDir, r.goFile.c_str())) : std::nullopt;
    }
    if (r.goFilePath) removeEmptyFileOnInterrupt(*r.goFilePath);
  }
  readPathFile(r.banFile, r.banList.get());
}

// Hands the final directory to the calling shell through the file named by KELGOFILE. False
// when the file was to be written and could not be.
bool handOff(Run& r) {
  if (r.goFile.empty()) return true;
  auto cwd = sys().getcwd();
  if (!cwd) return false;
  auto out = r.goFilePath ? replaceDataFile(*r.goFilePath, Durability::Unsynced) : nullptr;
  if (!out || !out->write(*cwd + "\n") || !out->commit()) {
    std::fprintf(stderr, "Kel: error opening file %s for write.\n",
                 shownPath(r.goFilePath.value_or(r.goFile), stderr).c_str());
    return false;
  }
  r.handedOff = true;
  return true;
}

// After a removal took away the directory the run started in (or one above it), hands the
// nearest directory that still exists to the shell, so that it is not left standing in a
// removed directory.
void leaveRemovedDirectory(Run& r) {
  if (!r.removalRan || r.handedOff || !r.startDir) return;
  std::string dir = *r.startDir;
  if (sys().stat(dir) == PathKind::Directory) return;
  while (dir.size() > 1 && sys().stat(dir) != PathKind::Directory) {
    const auto slash = dir.rfind('/');
    if (slash == std::string::npos) return;
    dir.resize(slash == 0 ? 1 : slash);
  }
  if (sys().chdir(dir) == 0) handOff(r);
}

void printArrow(const Run& r) {
  if (!r.quieter && !r.justGo) std::printf("-> %s\n", shownPath(r.targetDir, stdout).c_str());
}

// Reads the stack file the first time the stack is needed in this run.
void ensureStackRead(Run& r) {
  if (r.stackRead) return;
  readStackFile(r.stack.get(), r.stackFile);
  r.stackRead = true;
}

// Every change of the stack is made on the stack file as it is when the change is written
// (updateStackFile), so that runs at the same time lose none of each other's changes.
void saveStack(Run& r) {
  updateStackFile(r.stack.get(), r.stackFile, [](KelStack*) { return true; });
}

// Steps through the stack; the new current entry becomes the target and the move is saved at
// once.
void stackStep(Run& r, bool back, int n) {
  ensureStackRead(r);
  updateStackFile(r.stack.get(), r.stackFile, [&r, back, n](KelStack* stack) {
    const text* entry = back ? stackBack(stack, n) : stackForward(stack, n);
    if (entry == nullptr) return false;
    r.stackTarget = *entry;
    r.goToStackTarget = true;
    return true;
  });
}

// The slot of `stack` that holds `entry`: `slot` when it still does, else the first that does;
// -1 when none does.
int slotHolding(const KelStack* stack, int slot, const std::string& entry) {
  const text* there = getElementAtKelStackDir(slot, stack);
  if (there != nullptr && *there == entry) return slot;
  for (int i = 0; i < stack->size; ++i) {
    there = getElementAtKelStackDir(i, stack);
    if (there != nullptr && *there == entry) return i;
  }
  return -1;
}

// False when the user cancelled the choice. The choice is made on the stack as read before it
// was offered; the entry chosen then becomes current where it stands once the choice is made,
// since other runs may have changed the stack meanwhile. When they took it away, their stack
// stays as it is.
bool stackChoose(Run& r) {
  ensureStackRead(r);
  int slot = showStack(r.stack.get(), r.useNumbers, r.useStdout);
  if (slot < 0) {
    r.enterFailed = true;
    return false;
  }
  const text* entry = getElementAtKelStackDir(slot, r.stack.get());
  if (entry == nullptr) return true;
  r.stackTarget = *entry;
  r.goToStackTarget = true;
  updateStackFile(r.stack.get(), r.stackFile, [&r, slot](KelStack* stack) {
    const int now = slotHolding(stack, slot, r.stackTarget);
    if (now < 0) return false;
    stack->current = now;
    return true;
  });
  return true;
}

// Records the directory just entered as the newest stack entry and hands it to the shell. A
// current directory longer than a path buffer reaches here cut short, naming some other
// directory: it is left out.
void recordNewDirectory(Run& r) {
  std::string cwd = currentPath(true);
  if (cwd.find('/') != std::string::npos) {
    r.targetDir = cwd;
    const auto full = sys().getcwd();
    const bool fits = full && full->size() <= kMaxPathLength;
    updateStackFile(r.stack.get(), r.stackFile, [&r, fits](KelStack* stack) {
      if (fits) stackRemember(stack, r.targetDir);
      return true;
    });
  }
  if (!handOff(r)) r.enterFailed = true;
}

// A job the command line asked for; a failure decides the exit status.
void job(Run& r, bool succeeded) {
  if (!succeeded) r.jobFailed = true;
}

// Scans into `file`, which keeps the name of the file actually written (the scanner's fallback
// in a temporary directory), so later jobs and searches of this run use that file.
bool scanInto(Run& r, std::string& start, std::string& file, bool relative, bool append) {
  return scanDisk(start, file, relative, append, r.useHome, r.excludeList.get());
}

void makeDirectory(Run& r, const std::string& path) {
  std::string dir = path;
  job(r, makeDir(dir, r.treeFile, r.useHome));
}

void removeDirectory(Run& r, const std::string& path, bool recursive) {
  std::string dir = path;
  r.removalRan = true;
  job(r, removeDir(dir, r.treeFile, recursive, r.useHome));
}

// The main tree-data file is built from the home directory when it cannot be read. Nobody
// asked for this scan: its failure shows in the search that follows.
void buildMissingTree(Run& r) {
  if (sys().openRead(r.treeFile)) return;
  std::string start = r.homeDir;
  scanInto(r, start, r.treeFile, false, false);
}

// Searches the tree-data files and then the alias file into the two match lists.
void searchAll(Run& r) {
  auto search = [&r](const std::string& file, bool relative) {
    scanTreeFile(r.dirName, file, r.ignoreCase, r.perfectList.get(), r.wildList.get(),
                 r.banList.get(), relative, r.quiet, r.wildOnly);
  };
  if (r.useDefaultTree) search(r.treeFile, false);
  if (openDataFile(r.extraFile)) search(r.extraFile, false);
  for (const auto& file : r.extraTreeFiles->array)
    if (file) search(*file, false);
  for (const auto& file : r.relativeTreeFiles->array)
    if (file) search(*file, true);
  scanAliasFile(r.dirName, r.aliasFile, r.perfectList.get(), r.wildList.get(), r.quiet, r.wildOnly);
}

// One tree of every tree-data file of the run, laid out by the builder: the main file unless -f or
// -n replaced it, the extra file, then the -f/+f and the -n/+n files, their lines as they stand.
// For browsing, its nodes lie in display order, for the walks that keys make.
dirnode* wholeTree(const Run& r, dirtree& tree, bool forBrowsing) {
  TreeBuilder builder(tree);
  auto add = [&builder](std::string& line) { builder.add(line); };
  if (r.useDefaultTree) forEachPathLine(r.treeFile, add);
  forEachPathLine(r.extraFile, add);
  for (const nameset* files : {r.extraTreeFiles.get(), r.relativeTreeFiles.get()})
    for (const auto& file : files->array)
      if (file) forEachPathLine(*file, add);
  return builder.finish(forBrowsing);
}

void dumpWholeTree(Run& r) {
  dirtree tree;
  if (dumpTree(wholeTree(r, tree, false), stdout)) return;
  std::fprintf(stderr, "Kel: error writing standard output: %s\n", std::strerror(errno));
  r.jobFailed = true;
}

// The target could not be entered: it and everything below it leave the main tree-data file.
// A main tree-data file that does not exist holds nothing to remove; it is not created empty,
// which would keep a later run from building it.
void dropStalePath(Run& r) {
  if (sys().stat(r.treeFile) == PathKind::Missing) return;
  cleanTreeFile(r.treeFile, r.targetDir);
}

// False when the alias was given and could not be added; an empty answer adds nothing and is
// no failure.
bool aliasEntry(Run& r) {
  std::fputs("Kel: Enter alias for current directory: ", stdout);
  std::fflush(stdout);
  auto alias = readAnswer(255);
  if (!alias || alias->empty()) return true;
  // The file's reader ends an alias at white space: such an alias could never be typed back.
  if (alias->find_first_of(" \t\v\f") != std::string::npos) {
    std::fprintf(stderr, "Kel: error: the alias \"%s\" holds a blank or a tab, not added.\n",
                 alias->c_str());
    return false;
  }
  const auto lock = lockDataFile(r.aliasFile);
  auto out = lock ? appendDataFile(r.aliasFile) : nullptr;
  if (!out) {
    std::fprintf(stderr, "Kel: error opening file %s for write.\n",
                 shownPath(r.aliasFile, stderr).c_str());
    return false;
  }
  // A directory that cannot be one line of the file leaves it alone: the unwritten append is
  // dropped with `out`.
  auto dir = currentPathLine(r.useHome);
  if (!dir) return false;
  bool ok = out->write(*alias + " " + *dir + "\n");
  ok = out->commit() && ok;
  if (!ok) {
    std::fprintf(stderr, "Kel: error writing file %s\n", shownPath(r.aliasFile, stderr).c_str());
    return false;
  }
  std::printf("Kel: %s added to aliasfile %s\n", shownPath(*dir, stdout).c_str(),
              shownPath(r.aliasFile, stdout).c_str());
  return true;
}

// Options whose value is a path.
bool takesPath(const std::string& prev) {
  for (const char* option :
       {"-f", "+f", "-n", "+n", "-S", "+S", "-A", "-E", "-m", "-M", "-r", "-rmtree"})
    if (prev == option) return true;
  return prev.compare(0, 2, "-x") == 0;
}

// A bare argument: what it is depends on the argument just before it.
void bareArgument(Run& r, const std::string& prev, const char* arg) {
  if (takesPath(prev) && !fitsPathBuffer(arg)) return job(r, false);
  if (prev == "-f" || prev == "+f") {
    if (prev == "-f") r.useDefaultTree = false;
    addToNamesetArray(arg, r.extraTreeFiles.get());
  } else if (prev.compare(0, 2, "-x") == 0) {
    std::string path = cleaned(arg);
    if (prev.size() > 2 && prev[2] == 'f')
      readPathFile(path, r.excludeList.get());
    else
      addToNamesetArray(path, r.excludeList.get());
  } else if (prev == "-n" || prev == "+n") {
    std::string file = cleaned(arg);
    changeDisk(file, r.useHome);
    if (sys().canOpenDir(file)) {
      file = inDirectory(file, "rtdata.kel");
      if (!fitsPathBuffer(file)) return job(r, false);
      kel_fixpath(file);
    }
    if (prev == "-n") r.useDefaultTree = false;
    addToNamesetArray(file, r.relativeTreeFiles.get());
  } else if (prev == "-d") {
    // Only a stack file on a drive can be moved to another drive.
    if (!r.stackRead && r.stackFile.size() >= 2 && r.stackFile[1] == ':') r.stackFile[0] = arg[0];
  } else if (prev == "-z") {
    if (!r.stackRead) r.stack->maxsize = textToInt(arg);
  } else if (prev == "-S" || prev == "-A") {
    r.scanRoot = arg;
    job(r, scanInto(r, r.scanRoot, r.treeFile, false, prev == "-A"));
  } else if (prev == "+S") {
    const std::string file = std::string(arg) + "/rtdata.kel";
    if (!fitsPathBuffer(file)) return job(r, false);
    r.scanRoot = arg;
    r.treeFile = file;
    job(r, scanInto(r, r.scanRoot, r.treeFile, true, false));
  } else if (prev == "-E") {
    r.scanRoot = arg;
    job(r, scanInto(r, r.scanRoot, r.extraFile, false, true));
  } else if (prev == "-m" || prev == "-M") {
    makeDirectory(r, arg);
  } else if (prev == "-r" || prev == "-rmtree") {
    removeDirectory(r, arg, prev == "-rmtree");
  } else {
    r.dirName = cleaned(arg);
  }
}

// Options that only set a flag of the run.
struct FlagOption {
  char letter;
  bool Run::*field;
};
constexpr FlagOption kFlagOptions[] = {
    {'c', &Run::directCd},  {'C', &Run::directCd},   {'i', &Run::ignoreCase}, {'j', &Run::justGo},
    {'k', &Run::keepPaths}, {'N', &Run::useNumbers}, {'o', &Run::useStdout},  {'w', &Run::wildOnly},
};

// An option word. False when the option ends the run.
bool option(Run& r, const char* arg) {
  if (arg[0] == '+') {
    if (arg[1] == '\0') {
      stackStep(r, false, 1);
    } else if (arg[1] >= '0' && arg[1] <= '9') {
      stackStep(r, false, textToInt(arg + 1));
    } else if (arg[1] == 'i') {
      r.ignoreCase = false;
    } else if (arg[1] == 'S') {
      r.actionDone = true;
    }
    return true;
  }
  if (arg[1] == '\0') {
    stackStep(r, true, 1);
    return true;
  }
  if (arg[1] >= '0' && arg[1] <= '9') {
    stackStep(r, true, textToInt(arg + 1));
    return true;
  }
  if (arg[1] == '-') {
    // The long forms every command-line tool knows; any other is unknown.
    if (std::strcmp(arg, "--version") == 0) {
      printVersion();
    } else {
      printUsage();
      r.unknownOption = std::strcmp(arg, "--help") != 0;
    }
    return false;
  }
  for (const auto& flag : kFlagOptions) {
    if (arg[1] == flag.letter) {
      r.*flag.field = true;
      return true;
    }
  }
  // Jobs done by the argument that follows, and options whose value is the next argument.
  if (std::strchr("AEMSmr", arg[1]) != nullptr) {
    r.actionDone = true;
    return true;
  }
  if (std::strchr("dfnxzGJ", arg[1]) != nullptr) return true;
  switch (arg[1]) {
    case 'a':
    case 'e':
    case 'b':
    case 'B': {
      // -a, -aa: the main tree file; -e, -ee: the extra one; -b: the ban file.
      const bool ban = arg[1] == 'b' || arg[1] == 'B';
      const std::string& file = ban ? r.banFile : arg[1] == 'a' ? r.treeFile : r.extraFile;
      job(r, addCurrentPath(file, r.useHome, !ban && arg[2] == arg[1], ban));
      r.actionDone = true;
      return true;
    }
    case 's': {
      std::string start = r.homeDir;
      job(r, scanInto(r, start, r.treeFile, false, false));
      r.actionDone = true;
      return true;
    }
    case 'g':
      r.graphics = arg[2] == 'd' ? 2 : 1;
      return true;
    case 'q':
      r.quiet = false;
      return true;
    case 'Q':
      r.quiet = true;
      r.quieter = true;
      return true;
    case 'l':
      job(r, aliasEntry(r));
      return false;
    case 'L':
      printLicence();
      return false;
    case 'v':
    case 'V':
      printVersion();
      return false;
    case 'h':
      printUsage();
      return false;
    default:
      printUsage();
      r.unknownOption = true;
      return false;
  }
}

// False when an argument ended the run.
bool walkArguments(Run& r, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] == '=') {
      if (!stackChoose(r)) return false;
    } else if (arg[0] == '-' || arg[0] == '+') {
      if (!option(r, arg)) return false;
    } else {
      bareArgument(r, argv[i - 1], arg);
    }
  }
  return true;
}

// Picks the entry after the current directory in the sorted list, wrapping to the first.
int nextAfterCurrent(const Run& r, nameset* list) {
  sortNameset(list);
  std::string here = currentPath(r.useHome);
  if (here.empty()) return 1;
  int k = inNamesetArray(here, list);
  if (k < 0 || k == list->size - 1) return 1;
  return k + 2;
}

// The matches as a tree in the browser: the path chosen becomes the target.
void browseMatches(Run& r, nameset* list) {
  dirtree tree;
  dirnode* root = newTreeRoot(tree);
  fillTreeFromNameset(list, root, tree);
  layoutTree(root);
  auto chosen = browseTree(root, r.useHome, r.ignoreCase);
  if (!chosen) {
    r.abortChoice = true;
    return;
  }
  r.targetDir = std::move(*chosen);
}

// Sets abortChoice when nothing was chosen.
void choose(Run& r, nameset* list, bool perfect) {
  if (r.graphics != 0) return browseMatches(r, list);
  int result =
      r.justGo ? nextAfterCurrent(r, list) : chooseMatch(list, perfect, r.useNumbers, r.useStdout);
  if (result < 1 || result > list->size) {
    r.abortChoice = true;
    return;
  }
  r.targetDir = *getElementAtNamesetArray(result - 1, list);
}

// Changes to `path`; on failure says so and returns false.
bool changeTo(const std::string& path) {
  std::fflush(stdout);
  if (sys().chdir(path) == 0) return true;
  std::fprintf(stderr, "Kel: Cannot change to %s\n", shownPath(path, stderr).c_str());
  return false;
}

void enterTarget(Run& r) {
  changeDisk(r.targetDir, r.useHome);
  printArrow(r);
  if (!changeTo(r.targetDir)) {
    r.enterFailed = true;
    if (!r.keepPaths) dropStalePath(r);
    return;
  }
  recordNewDirectory(r);
}

void finalPhase(Run& r) {
  if (!r.stackRead) ensureStackRead(r);
  if (r.dirName.empty() && r.graphics == 0) addToNamesetArray(r.homeDir, r.perfectList.get());

  if (r.goToStackTarget) {
    r.targetDir = r.stackTarget;
    printArrow(r);
    changeDisk(r.targetDir, r.useHome);
    bool entered = changeTo(r.targetDir);
    saveStack(r);
    if (!entered || !handOff(r)) r.enterFailed = true;
    return;
  }
  if (r.directCd && !r.dirName.empty() && sys().canOpenDir(r.dirName)) {
    r.targetDir = r.dirName;
    printArrow(r);
    changeDisk(r.targetDir, r.useHome);
    if (changeTo(r.dirName))
      recordNewDirectory(r);
    else
      r.enterFailed = true;
    return;
  }

  changeDisk(r.dirName, r.useHome);
  if (r.useDefaultTree) buildMissingTree(r);
  if (r.dirName.empty() && r.actionDone) return;
  if (r.dirName.empty()) {
    if (r.graphics == 2) {
      dumpWholeTree(r);
      return;
    }
    if (r.graphics == 1) {
      // The browser's choice is entered as the one perfect match.
      dirtree tree;
      auto chosen = browseTree(wholeTree(r, tree, true), r.useHome, r.ignoreCase);
      if (!chosen) {
        r.enterFailed = true;
        return;
      }
      addToNamesetArray(*chosen, r.perfectList.get());
    }
  } else {
    searchAll(r);
  }

  if (isEmptyNamesetArray(r.perfectList.get()) && isEmptyNamesetArray(r.wildList.get()) &&
      !r.directCd && sys().canOpenDir(r.dirName))
    addToNamesetArray(r.dirName, r.perfectList.get());
  if (isEmptyNamesetArray(r.perfectList.get()) && isEmptyNamesetArray(r.wildList.get())) {
    std::printf(
        "Kel: No directory found matching %s\nKel: Perhaps you need to rescan the disk or path "
        "is banned.\n",
        shownPath(r.dirName, stdout).c_str());
    r.enterFailed = true;
    return;
  }
  if (r.perfectList->size > 1) {
    choose(r, r.perfectList.get(), true);
  } else if (r.perfectList->size == 1) {
    r.targetDir = *getElementAtNamesetArray(0, r.perfectList.get());
  } else if (r.wildList->size == 1) {
    r.targetDir = *getElementAtNamesetArray(0, r.wildList.get());
  } else {
    choose(r, r.wildList.get(), false);
  }
  if (r.abortChoice) {
    r.enterFailed = true;
    return;
  }
  enterTarget(r);
}

int exitStatus(const Run& r) {
  if (r.unknownOption) return 2;
  return r.jobFailed || r.enterFailed ? 1 : 0;
}

// Completion: prints the candidates for the typed text, one per line, and changes nothing.
// Options for a text that begins with "-" or "+", else names from the index and the aliases.
void complete(const std::string& typed) {
  if (!typed.empty() && (typed[0] == '-' || typed[0] == '+')) {
    printOptionCandidates(typed);
    return;
  }
  Run r;
  locateDataFiles(r);
  readPathFile(r.banFile, r.banList.get());
  std::string out;
  for (const auto& name :
       completeNames(typed, {r.treeFile, r.extraFile}, r.aliasFile, r.banList.get())) {
    // On the command line such a name would be an option.
    if (name[0] == '-' || name[0] == '+' || name[0] == '=') continue;
    out += shownPath(name, stdout);
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int runKel(int argc, char** argv) {
  try {
    // The shells' completion asks through the environment, so that no option letter changes
    // its meaning.
    if (auto typed = sys().getenv("KEL_COMPLETE")) {
      complete(*typed);
      std::fflush(stdout);
      return 0;
    }
    Run r;
    startUp(r);
    if (walkArguments(r, argc, argv)) finalPhase(r);
    leaveRemovedDirectory(r);
    std::fflush(stdout);
    return exitStatus(r);
  } catch (const std::bad_alloc&) {
    reportAllocError("operator new");
  }
}

}  // namespace kel
