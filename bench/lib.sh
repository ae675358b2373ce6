# Shared by the search and completion benchmarks: sourced after src, build, out and name are
# set.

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
