// The POSIX directory walk: depth first, in file-system order, on one thread or several.
#pragma once

#include <cstddef>
#include <string>

#include "core/platform.h"

namespace kel {

// How a walk shares its work.
struct WalkTuning {
  // Threads that read directories, the calling one included; 1 walks on the calling thread alone.
  unsigned threads = 1;
  // Text is handed on in pieces of about this many bytes.
  size_t pieceSize = 1 << 16;
  // Text made ahead of what the sink has taken is held up to about this many bytes; beyond it,
  // only the thread whose text is due goes on.
  size_t aheadLimit = 16 << 20;
};

// The sharing for a walk of this machine: a thread for each processor the process may run on
// (a few at most) when the limit on open files leaves room for them, else one.
WalkTuning defaultWalkTuning();

// Walks the directories below `start` (and `start` first) and hands the text that `format` makes
// of each to `sink`, as Platform::walkDirsInOrder describes. Every thread keeps the directories
// of its current path open, and opens each child relative to its parent without following a
// symbolic link. False when `start` cannot be opened.
bool walkInOrder(const std::string& start, const DirFormatter& format, const WalkSink& sink,
                 const WalkTuning& tuning);

}  // namespace kel
