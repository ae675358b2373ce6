#!/usr/bin/env bash
# A whole jump, `kel NAME` with a single match (search, enter, remember on the stack, hand the
# path over through KELGOFILE), against `zoxide query NAME`, side by side in one hyperfine run;
# `kel -z 0 NAME` (no stack write) runs with them for reference. Both databases are built from
# ONE list of LINES directories (default 10000) made on disk below bench/out/jump-LINES/tree:
# kel's index is the list itself, zoxide's is imported from it. NAME is the last component of
# exactly one of them and appears in no other. Prints the medians and the ratios to zoxide.
#
#   bench/jump.sh [LINES] [KEL]
#
# KEL is the program to measure (default: build-rel/kel, built here in Release). Environment:
# RUNS (default 300).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
source "$src/scripts/lib.sh"
need_packages hyperfine zoxide
source "$here/lib.sh"

lines=${1:-10000}
shift $(($# > 0 ? 1 : 0))
runs=${RUNS:-300}
name=zebu
build=$src/build-rel
out=$here/out
build_tools
kel=$(kel_to_measure "$@")
[ -x "$kel" ] || { echo "no kel at $kel" >&2; exit 1; }

work=$out/jump-$lines
root=$work/tree
list=$work/dirs.txt
if [ ! -s "$list" ]; then
  rm -rf "$work"
  mkdir -p "$root"
  # A depth-first listing holds every directory's parent before it, so its first LINES lines
  # name a whole tree. Every path that mentions NAME goes but the one that ends in it: the
  # planted relatives ("NAME-2") and whatever lies below NAME would match too.
  "$build/kel_gen_treedata" $((lines + lines / 10)) "$name" 1 >"$list.all"
  grep -v -i -e "$name." -e "$name.*/" -e '|' "$list.all" | sed "s|^|$root|" |
    awk -v n="$lines" 'NR <= n' >"$list.new"
  xargs -d '\n' mkdir -p -- <"$list.new"
  mv "$list.new" "$list"
  rm "$list.all"
fi
[ "$(wc -l <"$list")" -eq "$lines" ] || { echo "the list of $list is short" >&2; exit 1; }

# kel: the list is the main index; zoxide: the list as a z database (path|rank|time), imported.
home=$work/home
zo=$work/zoxide
private=$work/private
rm -rf "$home" "$zo" "$private"
mkdir -p "$home" "$zo" "$private"
chmod 700 "$private"
cp "$list" "$home/treedata.kel"
now=$(date +%s)
awk -v t="$now" '{print $0 "|1|" t}' "$list" >"$work/z.txt"
export KELHOME=$home HOME=$home KELGOFILE=$private/go _ZO_DATA_DIR=$zo
unset _ZO_EXCLUDE_DIRS _ZO_MAXAGE _ZO_RESOLVE_SYMLINKS
zoxide import "$work/z.txt"
cd "$work"

# The same single match in both.
zmatches=$(zoxide query -l "$name" | wc -l)
kmatches=$("$kel" -o -z 0 "$name" </dev/null | grep -c "^-> ") || true
target=$(zoxide query "$name")
[ "$zmatches" = 1 ] && [ "$kmatches" = 1 ] && [ "$(cat "$KELGOFILE")" = "$target" ] || {
  echo "NAME $name: zoxide $zmatches matches, kel $kmatches, hand-off $(cat "$KELGOFILE")" >&2
  exit 1
}

# Without a shell in between when hyperfine can: a run of either takes about as long as
# starting one.
shell=()
hyperfine --help | grep -q -- '--shell' && hyperfine -N --runs 1 true >/dev/null 2>&1 && shell=(-N)
csv=$out/jump-$lines.csv
hyperfine "${shell[@]}" --warmup 20 --runs "$runs" --export-csv "$csv" \
  --export-markdown "$out/jump-$lines.md" \
  "$kel $name" "$kel -z 0 $name" "zoxide query $name" >&2

awk -F, 'NR == 2 {k = $4} NR == 3 {z0 = $4} NR == 4 {z = $4}
  END {printf "medians: kel %.2f ms, kel -z 0 %.2f ms, zoxide query %.2f ms\n", k * 1000,
       z0 * 1000, z * 1000
       printf "ratios: kel/zoxide %.2f, kel -z 0/zoxide %.2f\n", k / z, z0 / z}' "$csv" |
  tee "$out/jump-$lines.txt"
echo "stack: $(wc -l <"$home/stack.kel") lines; hand-off: $(cat "$KELGOFILE")"
