#!/usr/bin/env bash
# Installs kel with scripts/install.sh into a prefix that already holds files of other programs,
# checks that it works from there, then uninstalls it and checks that the prefix is exactly as
# it was, and that the directories the install created are gone again.
#
# Usage: run_install_tests.sh SOURCE BUILD_DIR
set -u
src=$(cd "$1" && pwd -P)
export KEL_BUILD_DIR=$2
source "$(dirname "$0")/../checks.sh"

world=$(mktemp -d "${TMPDIR:-/tmp}/kel-install-XXXXXX")
world=$(cd "$world" && pwd -P)
trap 'rm -rf "$world"' EXIT
prefix="$world/pre fix"
mkdir -p "$prefix/bin" "$prefix/share/man/man1" "$prefix/share/doc/other"
echo other >"$prefix/bin/other"
echo page >"$prefix/share/man/man1/other.1"
echo doc >"$prefix/share/doc/other/README"
snapshot() { (cd "$prefix" && find . | sort && cat bin/other); }
before=$(snapshot)

out=$(bash "$src/scripts/install.sh" "$prefix" 2>&1)
check "install succeeds" 0 "$?"
check "the installed kel runs" "kel 3.1.1 (May 20 2003) - Kelroam" "$("$prefix/bin/kel" -v | head -1)"
check "man finds the page" "$prefix/share/man/man1/kel.1" \
  "$(MANPATH='' PATH="$prefix/bin:/usr/bin:/bin" man -w kel 2>&1)"
check "no benchmark tool is built" "" "$(ls "$KEL_BUILD_DIR" | grep gen_treedata)"
check "the install says how to uninstall" "yes" \
  "$(grep -q -- "--uninstall $prefix" <<<"$out" && echo yes)"
# A second install over the first one keeps track of what the first one created.
bash "$src/scripts/install.sh" "$prefix" >/dev/null 2>&1
check "reinstall succeeds" 0 "$?"

# A file of the user's own in a directory the install created stays, with its directory, and
# so does a file outside the prefix that a damaged manifest names.
echo mine >"$prefix/share/kel/my-notes"
echo outside >"$world/outside"
echo "$prefix/../outside" >>"$prefix/share/kel/install-manifest.txt"
bash "$src/scripts/install.sh" --uninstall "$prefix" >/dev/null 2>"$world/err"
check "uninstall succeeds" 0 "$?"
check "uninstall names what it left" "Kel: $prefix/../outside is not a plain path, left alone
Kel: $prefix/share/kel is not empty, left in place" "$(cat "$world/err")"
check "a file outside the prefix stays" outside "$(cat "$world/outside")"
rm -f "$prefix/share/kel/my-notes"
rmdir "$prefix/share/kel"
bash "$src/scripts/install.sh" "$prefix" >/dev/null 2>&1
bash "$src/scripts/install.sh" --uninstall "$prefix" >/dev/null 2>&1
check "uninstall leaves the prefix as it was" "$before" "$(snapshot)"
bash "$src/scripts/install.sh" --uninstall "$prefix" >/dev/null 2>&1
check "uninstall without an install fails" 1 "$?"

# Into a prefix that does not exist yet: the uninstall takes the prefix away too.
bash "$src/scripts/install.sh" "$world/new" >/dev/null 2>&1 &&
  bash "$src/scripts/install.sh" --uninstall "$world/new" >/dev/null 2>&1
check "a created prefix goes again" "no" "$([ -e "$world/new" ] && echo yes || echo no)"

report install
