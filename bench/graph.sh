#!/usr/bin/env bash
# Tree dump speed and memory: `kel -gd > FILE` against `LC_ALL=C sort INDEX > FILE` on the index
# of a large generated directory tree, side by side in one hyperfine run with a hot cache, and the
# tree's memory per node: GNU time's peak resident size, less the index's size, over the nodes.
#
#   bench/graph.sh [KEL]
#
# KEL is the program to measure (default: build-rel/kel, built here in Release). Environment:
# SIZE (directories, default 500000), TREES (where the tree and its index are made, outside the
# repository, default /work/bench-trees), KEEP=1 keeps them afterwards, INDEX=FILE measures an
# existing tree-data file instead (for example one from kel_gen_treedata). Results go to
# bench/out/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
source "$src/scripts/lib.sh"
source "$here/lib.sh"
need_packages hyperfine time python3

size=${SIZE:-500000}
trees=${TREES:-/work/bench-trees}
out=$here/out
case "$trees" in "$src"*) echo "TREES must lie outside the repository" >&2; exit 1;; esac
kel=$(kel_to_measure "$@")
unset KELGOFILE
mkdir -p "$trees" "$out"

graph_index "$kel"
trap 'graph_cleanup "$out/graph-dump.txt" "$out/graph-sorted.txt"' EXIT

hyperfine --warmup 3 --runs 10 --export-markdown "$out/graph-$size.md" \
  --export-json "$out/graph-$size.json" \
  -n "kel -gd" "KELHOME=$home $kel -gd > $out/graph-dump.txt" \
  -n "sort" "LC_ALL=C sort $index > $out/graph-sorted.txt"
python3 - "$out/graph-$size.json" <<'PY' | tee "$out/graph-time-$size.txt"
import json, sys
kel, sort = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print("medians: kel -gd %.1f ms, sort %.1f ms: kel -gd takes %.2f times as long" %
      (kel * 1000, sort * 1000, kel / sort))
PY

# Nodes: the distinct leading parts of the index's paths.
nodes=$(awk -F/ '{ p = ""; for (i = 1; i <= NF; i++) if ($i != "") { p = p "/" $i; print p } }' \
  "$index" | LC_ALL=C sort -u | wc -l)
bytes=$(stat -c %s "$index")
peak_kb=$(KELHOME=$home /usr/bin/time -f %M "$kel" -gd 2>&1 >/dev/null | tail -1)
awk -v kb="$peak_kb" -v b="$bytes" -v n="$nodes" 'BEGIN {
  printf "index %.1f MB, %d nodes; kel -gd peak %.1f MB: %.0f bytes per node beyond the index\n",
    b / 1e6, n, kb * 1024 / 1e6, (kb * 1024 - b) / n
}' | tee "$out/graph-memory-$size.txt"
