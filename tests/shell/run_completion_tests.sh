#!/usr/bin/env bash
# Tab completion of kel in real interactive bash, zsh and fish, typed through tmux: a name from
# the index completes (letter case ignored, a blank in it quoted) and the completed command
# enters that directory; an option completes; a name kel does not know completes from the
# directories here.
#
# Usage: run_completion_tests.sh STAGE   (STAGE: the install prefix holding bin/kel and share/kel)
set -u
stage=$(cd "$1" && pwd -P)
share=$stage/share/kel
source "$(dirname "$0")/../checks.sh"

world=$(mktemp -d "${TMPDIR:-/tmp}/kel-complete-XXXXXX")
world=$(cd "$world" && pwd -P)
sock=$world/tmux.sock
trap 'tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$world"' EXIT
export KELHOME=$world/home
mkdir -p "$KELHOME" "$world/tmp" "$world/xdg" "$world/tree/dotfiles" "$world/tree/Space name" \
  "$world/tree/here/subdir"
printf '%s\n' "$world/tree/dotfiles" "$world/tree/Space name" "$world/tree/here" \
  >"$KELHOME/treedata.kel"

send() { tmux -S "$sock" send-keys "$@"; }
# The last non-empty line of the screen.
last_line() { tmux -S "$sock" capture-pane -p | sed '/^[[:space:]]*$/d' | tail -1; }
# Waits up to 5 s for the screen's last line to end with TEXT; prints that line.
wait_line() {  # text
  local line
  for _ in $(seq 50); do
    line=$(last_line)
    [[ $line == *"$1" ]] && break
    sleep 0.1
  done
  printf '%s' "${line##*kel }"
}
wait_file() { for _ in $(seq 50); do [ -s "$1" ] && break; sleep 0.1; done; }

complete_in() {  # shell
  local sh=$1 start setup file=$share/kel.bash
  case $sh in
    bash) start="bash --norc --noprofile -i" ;;
    # compinit after kel.bash: the completion registers itself once compinit has run.
    zsh) start="zsh -f -i"; setup="; autoload -Uz compinit; compinit -D" ;;
    fish) start="fish --no-config -i"; file=$share/kel.fish
          setup="; set -g fish_autosuggestion_enabled 0" ;;
  esac
  tmux -S "$sock" kill-server 2>/dev/null
  tmux -S "$sock" -f /dev/null new-session -d -x 150 -y 30 \
    "env -u TMUX HOME='$world' XDG_CONFIG_HOME='$world/xdg' XDG_DATA_HOME='$world/xdg' \
     KELHOME='$KELHOME' TMPDIR='$world/tmp' PATH='$stage/bin:$PATH' PS1='$ ' $start"
  send "source '$file'${setup-}; cd '$world/tree/here'" Enter
  sleep 0.5

  send -l "kel dotf"
  send Tab
  check "$sh: kel dotf<Tab>" "dotfiles" "$(wait_line dotfiles | sed 's/ *$//')"
  send C-u
  send -l "kel -rmt"
  send Tab
  check "$sh: kel -rmt<Tab>" "-rmtree" "$(wait_line -rmtree | sed 's/ *$//')"
  send C-u
  send -l "kel sub"
  send Tab
  check "$sh: a name kel does not know completes from here" "subdir/" "$(wait_line subdir/)"
  send C-u

  # Completed, the command line goes where the name says.
  rm -f "$world/pwd"
  send -l "kel spa"
  send Tab
  check "$sh: kel spa<Tab> quotes the blank" 'Space\ name' "$(wait_line name)"
  send Enter
  send -l "pwd > '$world/pwd'"
  send Enter
  wait_file "$world/pwd"
  check "$sh: kel spa<Tab><Enter> enters the directory" "$world/tree/Space name" \
    "$(cat "$world/pwd" 2>/dev/null)"
  tmux -S "$sock" kill-server 2>/dev/null
}

if ! command -v tmux >/dev/null; then
  fail "tmux is not installed"
fi
for sh in bash zsh fish; do
  if ! command -v "$sh" >/dev/null; then
    fail "$sh is not installed"; continue
  fi
  command -v tmux >/dev/null && complete_in "$sh"
done

report completion
