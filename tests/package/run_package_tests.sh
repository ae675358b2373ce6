#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh and checks what it holds: exactly the
# expected files under /usr, a program that names its installed manual, and a service that runs
# /usr/bin/kel.
#
# Usage: run_package_tests.sh SOURCE BUILD_DIR
set -u
src=$(cd "$1" && pwd -P)
build=$2
source "$(dirname "$0")/../checks.sh"

deb=$(bash "$src/scripts/package.sh" "$build" | tail -1)
if [ ! -f "$deb" ]; then
  fail "no package was built"
  report package
  exit
fi
check "package name" "kel_3.1.1_amd64.deb" "$(basename "$deb")"

# Files only: the directories follow from them.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
check "file list" "$(sort "$src/tests/package/expected_files.txt")" "$files"
check "permissions of the program" "-rwxr-xr-x root/root" \
  "$(dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/kel" {print $1, $2}')"
check "package fields" "kel:utils:3.1.1" "$(dpkg-deb -f "$deb" Package Section Version |
  sed 's/^[A-Za-z]*: //' | tr '\n' : | sed 's/:$//')"
check "dependencies are found" "yes" "$(dpkg-deb -f "$deb" Depends | grep -q libc6 && echo yes)"

tree=$(mktemp -d "${TMPDIR:-/tmp}/kel-deb-XXXXXX")
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
check "the program names the installed kel.txt" "/usr/share/doc/kel/kel.txt" \
  "$("$tree/usr/bin/kel" -v | tail -1)"
check "the service runs /usr/bin/kel" 'ExecStart="/usr/bin/kel" -s' \
  "$(grep '^ExecStart=' "$tree/usr/share/kel/kel-scan.service")"

report package
