#!/usr/bin/env bash
# Scan speed: `kel -S ROOT` against `find ROOT -type d > FILE` on generated trees, side by side in
# one hyperfine run with a hot cache, and the peak memory of each (GNU time).
#
#   bench/scan.sh [KEL]
#
# KEL is the program to measure (default: build-rel/kel; build it with
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel -j2 kel).
# Environment: SIZES (directory counts, default "50000 500000"), TREES (where the trees are made,
# outside the repository, default /work/bench-trees), KEEP=1 keeps the trees afterwards.
# Results go to bench/out/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
kel=$(realpath "${1:-$here/../build-rel/kel}")
sizes=${SIZES:-"50000 500000"}
trees=${TREES:-/work/bench-trees}
out=$here/out

if ! command -v hyperfine >/dev/null; then apt-get install -y hyperfine; fi
if [ ! -x /usr/bin/time ]; then apt-get install -y time; fi
[ -x "$kel" ] || { echo "no kel at $kel" >&2; exit 1; }
case "$trees" in "$(cd "$here/.." && pwd)"*) echo "TREES must lie outside the repository" >&2; exit 1;; esac

mkdir -p "$trees" "$out"
cleanup() {
  if [ "${KEEP:-0}" != 1 ]; then
    for n in $sizes; do rm -rf "$trees/tree-$n" "$trees/home-$n" "$trees/find-$n.out"; done
    rmdir "$trees" 2>/dev/null || true
  fi
}
trap cleanup EXIT

for n in $sizes; do
  root=$trees/tree-$n
  home=$trees/home-$n
  [ -d "$root" ] || python3 "$here/gen_tree.py" "$root" "$n"
  mkdir -p "$home"
  echo "== $n directories: $root"
  hyperfine --warmup 3 --runs 10 --export-markdown "$out/scan-$n.md" \
    -n "find" "find $root -type d > $trees/find-$n.out" \
    -n "kel -S" "KELHOME=$home $kel -S $root > /dev/null"
  peak() { KELHOME=$home /usr/bin/time -f %M -o "$out/time.tmp" "$@" > /dev/null; cat "$out/time.tmp"; }
  echo "peak memory (KiB): find $(peak find "$root" -type d), kel $(peak "$kel" -S "$root")" |
    tee "$out/memory-$n.txt"
  echo "lines: find $(wc -l < "$trees/find-$n.out"), kel $(wc -l < "$home/treedata.kel")"
done
