#!/usr/bin/env bash
# Times the clean-up after a target that cannot be entered, side by side with
# `grep -v -F PATH INDEX > NEW` on the same file in one hyperfine run: the main tree-data file of
# LINES lines (default 1000000) is rewritten without /mnt/backup/2023 and everything below it,
# about a sixth of the file. The target is reached through an alias, so that exactly one
# directory is chosen; the kel run includes that search. Prints both medians and their ratio,
# the peak memory of each (GNU time), and how long kel's fsync of the new file takes (strace).
#
#   bench/stale.sh [LINES]
#
# kel is built in Release in build-rel/; files go to bench/out/.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$src/build-rel
out=$src/bench/out
lines=${1:-1000000}
gone=/mnt/backup/2023
[ ! -e "$gone" ] || { echo "$gone exists here: the benchmark needs it missing" >&2; exit 1; }

source "$src/scripts/lib.sh"
need_packages hyperfine time strace
source "$src/bench/lib.sh"
build_tools
kel=$build/kel
home=$out/stale-$lines
mkdir -p "$home"
index=$home/original.kel
[ -s "$index" ] || "$build/kel_gen_treedata" "$lines" >"$index"
echo "gone $gone" >"$home/alias.kel"
export KELHOME=$home HOME=$home
unset KELGOFILE

# Every run starts from the same file, grep's too. A directory that is gone cannot be entered:
# kel exits with 1.
csv=$out/stale-$lines.csv
hyperfine --ignore-failure --warmup 2 --runs 20 --export-csv "$csv" \
  --export-markdown "$out/stale-$lines.md" --prepare "cp '$index' '$home/treedata.kel'" \
  "$kel -Q gone </dev/null" "grep -v -F $gone '$index' >'$home/grep.kel'" >&2
read -r kel_ms grep_ms ratio < <(ms_and_ratio "$csv")

# Output to a file: grep stops at its first line when it sees that its output is /dev/null.
peak_kb() {  # peak resident set size of a command, in KiB
  cp "$index" "$home/treedata.kel"
  { /usr/bin/time -f %M "$@" </dev/null 2>&1 >"$home/peak.out" || true; } | tail -n 1
}
kel_kb=$(peak_kb "$kel" -Q gone)
grep_kb=$(peak_kb grep -v -F "$gone" "$index")

# The fsync of the new file, alone: its median over five runs, in milliseconds.
fsync_ms=$(for _ in 1 2 3 4 5; do
  cp "$index" "$home/treedata.kel"
  { strace -T -e trace=fsync "$kel" -Q gone </dev/null 2>&1 >/dev/null || true; } |
    sed -n 's/^fsync.*<\([0-9.]*\)>$/\1/p'
done | sort -n | awk '{t[NR] = $1} END {printf "%.1f", t[int((NR + 1) / 2)] * 1000}')

cp "$index" "$home/treedata.kel"
"$kel" -Q gone </dev/null 2>/dev/null || true
cmp -s "$home/treedata.kel" "$home/grep.kel" || echo "note: kel and grep kept different lines" >&2

printf '%-9s %10s %10s %7s %12s %12s %10s\n' lines "kel ms" "grep ms" ratio "kel peak KB" \
  "grep peak KB" "fsync ms"
printf '%-9s %10s %10s %7s %12s %12s %10s\n' "$lines" "$kel_ms" "$grep_ms" "$ratio" "$kel_kb" \
  "$grep_kb" "$fsync_ms"
echo "lines before: $(wc -l <"$index"), after: $(wc -l <"$home/treedata.kel")"
