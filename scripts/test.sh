#!/usr/bin/env bash
# Builds kel and runs every test: once as released, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short round of each fuzz target. Installs what the tests
# need (packages, shells, tmux, clang and libFuzzer) when absent.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

need_packages "${BUILD_PACKAGES[@]}" libgtest-dev libgmock-dev tmux bash zsh fish man-db dpkg-dev \
  clang-14 libclang-rt-14-dev
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest -j "$jobs" --output-on-failure)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKEL_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest -j "$jobs" --output-on-failure)

# The fuzz targets, built with clang and libFuzzer: a short, seeded round of each.
# A build directory configured for another compiler would be configured afresh without the
# options below, so its cache goes first.
grep -qs '^CMAKE_CXX_COMPILER:.*=/usr/bin/clang++-14$' build-fuzz/CMakeCache.txt ||
  rm -rf build-fuzz/CMakeCache.txt build-fuzz/CMakeFiles
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKEL_FUZZ=ON -DKEL_TESTS=OFF -DKEL_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
(cd build-fuzz && ctest -j "$jobs" --output-on-failure)
