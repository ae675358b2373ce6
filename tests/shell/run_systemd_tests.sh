#!/usr/bin/env bash
# Checks the systemd user units that keep the index fresh: `systemd-analyze verify` accepts both
# as installed, and the service's command, run as the service manager would run it, rescans the
# home directory. Skipped (status 77) where systemd-analyze is not installed.
#
# Usage: run_systemd_tests.sh STAGE   (STAGE: the install prefix holding bin/kel and share/kel)
set -u
stage=$(cd "$1" && pwd -P)
units=$stage/share/kel
source "$(dirname "$0")/../checks.sh"

if ! command -v systemd-analyze >/dev/null; then
  echo "systemd: skipped, systemd-analyze is not installed"
  exit 77
fi

world=$(mktemp -d "${TMPDIR:-/tmp}/kel-systemd-XXXXXX")
world=$(cd "$world" && pwd -P)
trap 'rm -rf "$world"' EXIT
mkdir -m 700 "$world/run"
mkdir -p "$world/home/work/project"

# verify reports problems on standard error, some with status 0 (a value it ignores); it also
# checks that the command exists and that the Documentation= page is there.
for mode in --user --system; do
  out=$(cd "$units" && MANPATH=$stage/share/man XDG_RUNTIME_DIR=$world/run \
    systemd-analyze "$mode" verify kel-scan.service kel-scan.timer 2>&1)
  check "systemd-analyze $mode verify" "0:" "$?:$out"
done

check "the service runs the installed kel" "ExecStart=\"$stage/bin/kel\" -s" \
  "$(grep '^ExecStart=' "$units/kel-scan.service")"
check "the service is nice and idle on the disk" "Nice=19 IOSchedulingClass=idle" \
  "$(grep -E '^(Nice|IOSchedulingClass)=' "$units/kel-scan.service" | tr '\n' ' ' | sed 's/ $//')"
check "the timer fires daily" "OnCalendar=daily" "$(grep '^OnCalendar=' "$units/kel-scan.timer")"

# The service's command in the environment a user manager gives: HOME set, no terminal.
(cd / && env -i HOME="$world/home" PATH=/usr/bin:/bin "$stage/bin/kel" -s </dev/null \
  >"$world/out" 2>&1)
check "the command exits 0" 0 "$?"
check "the command rescans the home directory" \
  "$world/home,$world/home/work,$world/home/work/project," \
  "$(sort "$world/home/treedata.kel" | tr '\n' ,)"

report systemd
