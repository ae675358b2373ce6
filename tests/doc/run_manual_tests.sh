#!/usr/bin/env bash
# Checks the manual: it renders without warnings, has every section a user looks for, documents
# every option of the usage text, is installed where `man kel` finds it, and the installed
# kel.txt is that same page as plain text.
#
# Usage: run_manual_tests.sh STAGE SOURCE   (STAGE: an install prefix; SOURCE: the source tree)
set -u
stage=$(cd "$1" && pwd -P)
src=$(cd "$2" && pwd -P)
page=$src/doc/kel.1
txt=$stage/share/doc/kel/kel.txt
source "$(dirname "$0")/../checks.sh"

check "groff renders without warnings" "" "$(groff -ww -man -z "$page" 2>&1)"
if command -v man >/dev/null; then
  check "man renders without warnings" "" "$(man --warnings -l "$page" 2>&1 >/dev/null)"
  # man finds pages below the prefix of a program on PATH.
  check "man kel finds the installed page" "$stage/share/man/man1/kel.1" \
    "$(MANPATH='' PATH="$stage/bin:/usr/bin:/bin" man -w kel 2>&1)"
else
  fail "man is not installed"
fi

check "kel.txt is the page as plain text" "" \
  "$(groff -man -Tascii -P-cbou "$page" | cmp - "$txt" 2>&1)"
check "kel.txt holds plain ASCII" "" "$(LC_ALL=C grep -n '[^ -~]' "$txt" | head -3)"

sections=$(grep -E '^[A-Z][A-Z ]+$' "$txt" | tr '\n' ,)
check "sections" "NAME,SYNOPSIS,DESCRIPTION,OPTIONS,PATTERNS,FILES,ENVIRONMENT,EXIT STATUS,EXAMPLES,SEE ALSO," \
  "$sections"

# Every option word of the usage text, and the ones kel takes beyond it, has its own entry or
# mention in the manual.
options=$("$stage/bin/kel" -h | sed 1d | grep -oE '(^|[][ |(])[-+][A-Za-z]+' | sed 's/^[][ |(]//' |
  sort -u)
missing=
for opt in $options --help --version -V -J; do
  grep -qE "(^|[ ,(])${opt//+/\\+}([ ,.;)]|$)" "$txt" || missing+=" $opt"
done
check "every option is documented" "" "$missing"
missing=
for name in KELHOME HOME KELGOFILE TEMP TMP TMPDIR KEL_COMPLETE treedata.kel extra.kel ban.kel \
  alias.kel stack.kel rtdata.kel; do
  grep -q "$name" "$txt" || missing+=" $name"
done
check "every variable and data file is documented" "" "$missing"

check "the version text names the installed kel.txt" "See also file kel.txt" \
  "$("$stage/bin/kel" -v | grep -x 'See also file kel.txt')"
manual_line=$("$stage/bin/kel" -v | tail -1)
case $manual_line in /*/share/doc/kel/kel.txt) manual_line=ok ;; esac
check "the version text ends with kel.txt's installed path" ok "$manual_line"

report manual
