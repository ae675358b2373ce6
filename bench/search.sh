#!/usr/bin/env bash
# Times a whole kel search over large generated tree-data files against grep -c -F on the same
# file, side by side in one hyperfine run, and reads kel's peak memory off GNU time.
#
#   bench/search.sh [LINES...]        default: 1000000 4000000
#
# kel is built in Release in build-rel/; the files (about 70 bytes a line, the name planted five
# times) are kept in bench/out/ between runs. hyperfine's output goes to a pipe, not /dev/null:
# grep stops at its first match when it sees that its output is /dev/null.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$src/build-rel
out=$src/bench/out
name=${KEL_BENCH_NAME:-wombat}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 4000000)

command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is missing (apt-get install time)" >&2; exit 1; }

source "$src/bench/lib.sh"
build_tools
kel=$build/kel
unset KELGOFILE

peak_kb() {  # peak resident set size of a command, in KiB
  /usr/bin/time -v "$@" </dev/null 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}'
}

printf '%-9s %10s %10s %10s %7s %12s %12s\n' lines "file MB" "kel ms" "grep ms" ratio "kel peak KB" "grep peak KB"
for lines in "${sizes[@]}"; do
  use_index "$lines"
  csv=$out/search-$lines.csv
  # The five matches end in a choice that end of input cancels: kel exits with 1.
  hyperfine --output=pipe --ignore-failure --warmup 3 --runs 30 --export-csv "$csv" \
    --export-markdown "$out/search-$lines.md" \
    "$kel -o $name </dev/null" "grep -c -F $name $file" >&2
  read -r kel_ms grep_ms ratio < <(ms_and_ratio "$csv")
  mb=$(awk -v b="$(stat -c %s "$file")" 'BEGIN {printf "%.1f", b / 1e6}')
  printf '%-9s %10s %10s %10s %7s %12s %12s\n' "$lines" "$mb" "$kel_ms" "$grep_ms" "$ratio" \
    "$(peak_kb "$kel" -o "$name")" "$(peak_kb grep -c -F "$name" "$file")"
done
