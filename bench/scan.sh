#!/usr/bin/env bash
# Scan speed: `kel -S ROOT` against `bfs -S dfs ROOT -type d > FILE` (the same depth-first walk)
# and `find ROOT -type d > FILE` on generated trees, side by side in one hyperfine run with a hot
# cache; the peak memory of each (GNU time); and where kel's time goes: user against system time,
# and the system calls it makes per directory (strace -c).
#
#   bench/scan.sh [KEL]
#
# KEL is the program to measure (default: build-rel/kel, built here in Release). Environment:
# SIZES (directory counts, default "50000 500000"), TREES (where the trees are made, outside the
# repository, default /work/bench-trees), KEEP=1 keeps the trees afterwards, RUNS (default 10).
# Results go to bench/out/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
source "$src/scripts/lib.sh"
need_packages hyperfine time bfs strace python3

sizes=${SIZES:-"50000 500000"}
trees=${TREES:-/work/bench-trees}
runs=${RUNS:-10}
out=$here/out
case "$trees" in "$src"*) echo "TREES must lie outside the repository" >&2; exit 1;; esac
source "$here/lib.sh"
kel=$(kel_to_measure "$@")
[ -x "$kel" ] || { echo "no kel at $kel" >&2; exit 1; }
unset KELGOFILE

mkdir -p "$trees" "$out"
cleanup() {
  if [ "${KEEP:-0}" != 1 ]; then
    for n in $sizes; do
      rm -rf "$trees/tree-$n" "$trees/home-$n" "$trees/find-$n.out" "$trees/bfs-$n.out"
    done
    rmdir "$trees" 2>/dev/null || true
  fi
}
trap cleanup EXIT

for n in $sizes; do
  root=$trees/tree-$n
  home=$trees/home-$n
  [ -d "$root" ] || python3 "$here/gen_tree.py" "$root" "$n"
  mkdir -p "$home"
  echo "== $n directories: $root ($(nproc) processors)"
  hyperfine --warmup 3 --runs "$runs" --export-markdown "$out/scan-$n.md" \
    --export-csv "$out/scan-$n.csv" \
    -n "bfs -S dfs" "bfs -S dfs $root -type d > $trees/bfs-$n.out" \
    -n "find" "find $root -type d > $trees/find-$n.out" \
    -n "kel -S" "KELHOME=$home $kel -S $root > /dev/null"
  awk -F, 'NR == 2 {b = $4} NR == 3 {f = $4} NR == 4 {k = $4}
    END {printf "medians: kel %.0f ms, bfs %.0f ms, find %.0f ms; kel/bfs %.2f, kel/find %.2f\n",
         k * 1000, b * 1000, f * 1000, k / b, k / f}' "$out/scan-$n.csv" | tee "$out/ratio-$n.txt"
  peak() { KELHOME=$home /usr/bin/time -f %M -o "$out/time.tmp" "$@" > /dev/null; cat "$out/time.tmp"; }
  echo "peak memory (KiB): bfs $(peak bfs -S dfs "$root" -type d), find $(peak find "$root" -type d)," \
    "kel $(peak "$kel" -S "$root")" | tee "$out/memory-$n.txt"
  KELHOME=$home /usr/bin/time -f "kel: %e s wall, %U s user, %S s system, %P of a processor" \
    "$kel" -S "$root" > /dev/null
  lines=$(wc -l < "$home/treedata.kel")
  KELHOME=$home strace -f -c -o "$out/strace-$n.txt" "$kel" -S "$root" > /dev/null
  awk -v d="$lines" '$NF ~ /^(openat|getdents64|close|fstat|newfstatat)$/ {
      printf "  %s: %.2f a directory\n", $NF, $4 / d }' "$out/strace-$n.txt"
  echo "lines: bfs $(wc -l < "$trees/bfs-$n.out"), find $(wc -l < "$trees/find-$n.out"), kel $lines"
done
