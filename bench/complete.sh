#!/usr/bin/env bash
# Times a Tab completion (`KEL_COMPLETE=TEXT kel`) over large generated tree-data files against
# `grep -c -F TEXT FILE` on the same file, side by side in one hyperfine run.
#
#   bench/complete.sh [LINES...]        default: 1000000
#   KEL_BENCH_TEXT=wom                  the typed text (default: the first three letters of the
#                                       name planted in the files)
#
# kel is built in Release in build-rel/; the files are those of bench/search.sh, kept in
# bench/out/ between runs.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$src/build-rel
out=$src/bench/out
name=${KEL_BENCH_NAME:-wombat}
text=${KEL_BENCH_TEXT:-${name:0:3}}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000)

command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }

source "$src/bench/lib.sh"
build_tools
kel=$build/kel
unset KELGOFILE

printf '%-9s %8s %10s %10s %7s %s\n' lines text "kel ms" "grep ms" ratio candidates
for lines in "${sizes[@]}"; do
  use_index "$lines"
  csv=$out/complete-$lines.csv
  hyperfine -N --output=pipe --warmup 3 --runs 30 --export-csv "$csv" \
    --export-markdown "$out/complete-$lines.md" \
    "env KEL_COMPLETE=$text $kel" "grep -c -F $text $file" >&2
  read -r kel_ms grep_ms ratio < <(ms_and_ratio "$csv")
  printf '%-9s %8s %10s %10s %7s %s\n' "$lines" "$text" "$kel_ms" "$grep_ms" "$ratio" \
    "$(KEL_COMPLETE=$text "$kel" | wc -l)"
done
