# Shared by the benchmarks. build_tools and use_index (search and completion) want src, build,
# out and name set; graph_index (tree dump and browser) wants here, trees and size;
# kel_to_measure wants src.

# Builds kel and the index generator in Release in $build.
build_tools() {
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEL_TESTS=OFF >/dev/null
  ninja -C "$build" -j2 kel kel_gen_treedata >/dev/null
  mkdir -p "$out"
}

# Makes (once, kept in $out) a home whose main tree-data file has LINES lines with $name
# planted five times, and points KELHOME and HOME at it; sets $file to the tree-data file.
use_index() {  # lines
  local home=$out/home-$1
  mkdir -p "$home"
  file=$home/treedata.kel
  [ -s "$file" ] || "$build/kel_gen_treedata" "$1" "$name" 5 >"$file"
  export KELHOME=$home HOME=$home
}

# Median milliseconds of the first and second command of a hyperfine CSV, and their ratio.
ms_and_ratio() {  # csv
  awk -F, 'NR == 2 {k = $4} NR == 3 {printf "%.1f %.1f %.2f\n", k * 1000, $4 * 1000, k / $4}' "$1"
}

# The program to measure: the one named, or kel built here in Release.
kel_to_measure() {  # [KEL]
  if [ $# -gt 0 ]; then
    realpath "$1"
  else
    cmake -S "$src" -B "$src/build-rel" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEL_TESTS=OFF >/dev/null
    ninja -C "$src/build-rel" -j2 kel >/dev/null
    echo "$src/build-rel/kel"
  fi
}

# Makes (once, kept in $trees) a generated tree of $size directories and its index, scanned by
# KEL, or takes INDEX=FILE as the index; sets $home (a KELHOME that holds it as treedata.kel) and
# $index.
graph_index() {  # kel
  home=$trees/graph-home-$size
  mkdir -p "$home"
  if [ -n "${INDEX:-}" ]; then
    cp "$INDEX" "$home/treedata.kel"
  else
    local root=$trees/graph-tree-$size
    [ -d "$root" ] || python3 "$here/gen_tree.py" "$root" "$size"
    [ -s "$home/treedata.kel" ] || KELHOME=$home "$1" -S "$root" >/dev/null
  fi
  index=$home/treedata.kel
}

# Removes what graph_index made, and the files named, unless KEEP=1.
graph_cleanup() {  # file...
  [ "${KEEP:-0}" = 1 ] && return
  rm -rf "$home" "$trees/graph-tree-$size" "$@"
  rmdir "$trees" 2>/dev/null || true
}
