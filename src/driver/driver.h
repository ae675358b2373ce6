// The command driver: one run of kel over one command line.
//
// Module map (one folder each under src/):
//   core    owned texts and name sets, the out-of-memory report, the platform seam, paths and
//           drives, the line reader, the terminal seam and screen text widths
//   driver  this run: start-up, the argument walk, the final search-choose-enter phase; the
//           usage, version and licence texts
//   match   wildcards, the tree-data search, bans, aliases, appending the current directory,
//           names for tab completion
//   scan    the disk scanner; making and removing directories; rewriting tree-data files
//   choose  choosing among matches or stack entries, on the full screen or the console
//   stack   the directory stack and its file
#pragma once

namespace kel {

// Runs kel with the program's arguments and returns the exit status.
int runKel(int argc, char** argv);

}  // namespace kel
