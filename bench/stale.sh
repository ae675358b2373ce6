#!/usr/bin/env bash
# Times the clean-up after a target that cannot be entered: the main tree-data file of LINES
# lines (default 1000000) is rewritten without /mnt/backup/2023 and everything below it, about a
# sixth of the file. The target is reached through an alias, so that exactly one directory is
# chosen. Run bench/search.sh first for the Release build; files go to bench/out/.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$src/build-rel
out=$src/bench/out
lines=${1:-1000000}
gone=/mnt/backup/2023
[ ! -e "$gone" ] || { echo "$gone exists here: the benchmark needs it missing" >&2; exit 1; }

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEL_TESTS=OFF >/dev/null
ninja -C "$build" -j2 kel kel_gen_treedata >/dev/null
home=$out/stale-$lines
mkdir -p "$home"
[ -s "$home/original.kel" ] || "$build/kel_gen_treedata" "$lines" >"$home/original.kel"
echo "gone $gone" >"$home/alias.kel"
export KELHOME=$home HOME=$home
unset KELGOFILE

# A directory that is gone cannot be entered: kel exits with 1.
hyperfine --output=pipe --ignore-failure --warmup 1 --runs 10 \
  --prepare "cp '$home/original.kel' '$home/treedata.kel'" "$build/kel -Q gone </dev/null"
cp "$home/original.kel" "$home/treedata.kel"
/usr/bin/time -f "peak %M KB" "$build/kel" -Q gone </dev/null || true
echo "lines before: $(wc -l <"$home/original.kel"), after: $(wc -l <"$home/treedata.kel")"
