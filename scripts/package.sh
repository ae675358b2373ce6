#!/usr/bin/env bash
# Builds a Debian package of kel: the program, its manual (kel.1 and kel.txt), the shell
# functions with their completions, the systemd user units, README and LICENSE, all under /usr.
# Usage: scripts/package.sh [BUILD_DIR]   (default build-deb); prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

build=${1:-build-deb}
need_packages "${BUILD_PACKAGES[@]}" dpkg-dev
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEL_TESTS=OFF -DKEL_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -f "$build"/kel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$(cd "$build" && pwd)"/kel_*.deb
