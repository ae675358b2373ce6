#!/usr/bin/env bash
# The tree browser's speed on a large index: opening it (read, build, lay out, first draw on the
# tests' fake terminal) against `kel -gd > FILE` on the same index, side by side in one hyperfine
# run; then the time of single keys, each with its redraw (kel_browse_bench keys).
#
#   bench/browse.sh
#
# The index is the one bench/graph.sh makes (a generated tree of SIZE directories, default
# 500000, scanned by kel, in TREES, default /work/bench-trees), taken from there when it is kept,
# else made here and removed afterwards unless KEEP=1; INDEX=FILE measures an existing tree-data
# file instead. kel and the
# benchmark program are built in Release in build-rel/. Results go to bench/out/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
source "$src/scripts/lib.sh"
source "$here/lib.sh"
need_packages hyperfine python3

size=${SIZE:-500000}
trees=${TREES:-/work/bench-trees}
out=$here/out
case "$trees" in "$src"*) echo "TREES must lie outside the repository" >&2; exit 1;; esac
cmake -S "$src" -B "$src/build-rel" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEL_TESTS=OFF >/dev/null
ninja -C "$src/build-rel" -j2 kel kel_browse_bench >/dev/null
kel=$src/build-rel/kel
bench=$src/build-rel/kel_browse_bench
unset KELGOFILE
mkdir -p "$trees" "$out"

graph_index "$kel"
trap graph_cleanup EXIT

hyperfine --warmup 3 --runs 10 --export-json "$out/browse-open-$size.json" \
  --export-markdown "$out/browse-open-$size.md" \
  -n "kel -gd" "KELHOME=$home $kel -gd > $out/browse-dump.txt" \
  -n "open the browser" "$bench open $index"
rm -f "$out/browse-dump.txt"
python3 - "$out/browse-open-$size.json" <<'PY' | tee "$out/browse-open-$size.txt"
import json, sys
dump, open_ = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print("medians: kel -gd %.1f ms, opening the browser %.1f ms: %.2f times as long" %
      (dump * 1000, open_ * 1000, open_ / dump))
PY
"$bench" keys "$index" | tee "$out/browse-keys-$size.txt"
