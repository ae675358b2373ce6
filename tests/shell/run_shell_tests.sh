#!/usr/bin/env bash
# Loads the shell integration into real bash, zsh and fish and checks the shell's own working
# directory after `kel`, for awkward directory names, for runs that change nothing, for Ctrl-C
# at a prompt of kel, and for a choice on the full screen (typed into an interactive shell
# through tmux).
#
# Usage: run_shell_tests.sh STAGE   (STAGE: the install prefix holding bin/kel and share/kel)
set -u
stage=$(cd "$1" && pwd -P)
bin=$stage/bin
share=$stage/share/kel
source "$(dirname "$0")/../checks.sh"

world=$(mktemp -d "${TMPDIR:-/tmp}/kel-shell-XXXXXX")
world=$(cd "$world" && pwd -P)
sock=$world/tmux.sock
trap 'tmux -S "$sock" kill-server 2>/dev/null; chmod -R u+rwx "$world"; rm -rf "$world"' EXIT
export KELHOME=$world/home
export TMPDIR=$world/tmp
export PATH=$bin:$PATH
mkdir -p "$KELHOME" "$TMPDIR" "$world/tree"
: > "$KELHOME/treedata.kel"

# The integration's own temporary files (shells keep files of their own in TMPDIR too).
leftovers() { (cd "$TMPDIR" && ls -d kel.* 2>/dev/null); }

# Runs `kel ARGS...` through the function in SHELL, started in DIR, then prints what SHOW
# names: pwd (the directory the shell is in afterwards) or status (the function's status).
kel_in() {  # shell dir show args...
  local sh=$1 dir=$2 show=$3 after='pwd' fish_after='pwd'
  shift 3
  [ "$show" = status ] && after='echo $?' && fish_after='echo $status'
  case $sh in
    bash) bash --norc --noprofile -c 'source "$0"; cd -- "$1" || exit; shift; kel "$@" >/dev/null; '"$after" \
            "$share/kel.bash" "$dir" "$@" ;;
    zsh) zsh -f -c 'source "$0"; cd -- "$1" || exit; shift; kel "$@" >/dev/null; '"$after" \
           "$share/kel.bash" "$dir" "$@" ;;
    fish) fish --no-config -c 'source $argv[1]; cd -- $argv[2]; or exit; kel $argv[3..-1] >/dev/null; '"$fish_after" \
            "$share/kel.fish" "$dir" "$@" ;;
  esac
}
in_shell() { kel_in "$1" "$2" pwd "${@:3}"; }     # shell dir args...
status_in() { kel_in "$1" "$2" status "${@:3}"; } # shell dir args...

names=("with space" "single'quote" 'double"quote' '$(touch pwned)' 'back\slash' '-leading dash'
       'semi;colon&amp' '`tick`' 'trail ')
for name in "${names[@]}"; do mkdir -p "$world/tree/$name"; done

for sh in bash zsh fish; do
  if ! command -v "$sh" >/dev/null; then
    fail "$sh is not installed"; continue
  fi
  for name in "${names[@]}"; do
    # A name that begins with a dash is given as a path, as with any command.
    arg=$name
    [ "${name:0:1}" = - ] && arg=./$name
    check "$sh: kel -c '$arg'" "$world/tree/$name" "$(in_shell "$sh" "$world/tree" -c "$arg")"
    check "$sh: kel -c absolute '$name'" "$world/tree/$name" \
      "$(in_shell "$sh" "$world" -c "$world/tree/$name")"
  done
  check "$sh: kel with no argument goes home" "$KELHOME" "$(in_shell "$sh" "$world/tree")"
  check "$sh: a run that changes nothing stays" "$world/tree" "$(in_shell "$sh" "$world/tree" -v)"
  check "$sh: no match stays" "$world/tree" "$(in_shell "$sh" "$world/tree" nosuchdir)"
  check "$sh: the status of a run that did its job" 0 "$(status_in "$sh" "$world" -c tree)"
  check "$sh: the status of no match" 1 "$(status_in "$sh" "$world/tree" nosuchdir 2>/dev/null)"
  check "$sh: the status of an unknown option" 2 "$(status_in "$sh" "$world/tree" -y)"
  mkdir -p "$world/tree/doomed"
  check "$sh: removing the shell's directory sends it up" "$world/tree" \
    "$(in_shell "$sh" "$world/tree/doomed" -r .)"
  check "$sh: no temporary file is left" "" "$(leftovers)"
done
# Names that end in line feeds, or are one: the hand-off file ends in one line feed of its own,
# and only that one may go. The shell prints its directory with a guard after it, so that the
# command substitution here keeps every line feed.
exact_pwd() {  # shell dir arg
  case $1 in
    bash) bash --norc --noprofile -c \
            'source "$0"; cd -- "$1" || exit; kel -c "$2" >/dev/null; printf "%s|" "$PWD"' \
            "$share/kel.bash" "$2" "$3" ;;
    zsh) zsh -f -c \
           'source "$0"; cd -- "$1" || exit; kel -c "$2" >/dev/null; printf "%s|" "$PWD"' \
           "$share/kel.bash" "$2" "$3" ;;
    fish) fish --no-config -c \
            'source $argv[1]; cd -- $argv[2]; or exit; kel -c $argv[3] >/dev/null; printf "%s|" $PWD' \
            "$share/kel.fish" "$2" "$3" ;;
  esac
}
lf_names=($'ends\n' $'\n' $'two\n\n' $'in\nside' $'\nlead' $'cr\r\n')
for name in "${lf_names[@]}"; do mkdir -p "$world/lf/$name"; done
for sh in bash zsh fish; do
  command -v "$sh" >/dev/null || continue
  for name in "${lf_names[@]}"; do
    shown=$(printf '%q' "$name")
    check "$sh: kel -c $shown" "$world/lf/$name|" "$(exact_pwd "$sh" "$world/lf" "$name")"
    check "$sh: kel -c absolute $shown" "$world/lf/$name|" \
      "$(exact_pwd "$sh" "$world" "$world/lf/$name")"
  done
done

check "no name was run as a command" "" "$(ls "$world/tree" | grep -x pwned)"
check "no name was run as a command in the home" "" "$(ls -A "$KELHOME" "$world" | grep -x pwned)"

tm() { tmux -S "$sock" "$@"; }

# Starts SHELL interactively in a tmux pane, with the function loaded, in the tree.
start_shell() {  # shell
  local start file=$share/kel.bash
  case $1 in
    bash) start="bash --norc --noprofile -i" ;;
    zsh) start="zsh -f -i" ;;
    fish) start="fish --no-config -i"; file=$share/kel.fish ;;
  esac
  tm kill-server 2>/dev/null
  tm -f /dev/null new-session -d -x 120 -y 30 \
    "env KELHOME='$KELHOME' TMPDIR='$TMPDIR' PATH='$PATH' LANG=C.UTF-8 $start"
  tm send-keys "source '$file'; cd '$world/tree'" Enter
}
wait_for() {  # text
  for _ in $(seq 100); do
    tm capture-pane -p | grep -qF -- "$1" && return 0
    sleep 0.1
  done
}
# The directory the interactive shell is in now.
shell_pwd() {  # shell
  local out=$world/pwd-$1
  rm -f "$out"
  sleep 0.3
  tm send-keys "pwd > '$out'" Enter
  for _ in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
  cat "$out" 2>/dev/null
}

# Ctrl-C while kel waits for an answer: the shell stays, nothing is left behind.
interrupt() {  # shell
  local sh=$1
  start_shell "$sh"
  tm send-keys "kel -l" Enter
  wait_for 'Enter alias'
  tm send-keys C-c
  check "$sh: Ctrl-C at a prompt stays" "$world/tree" "$(shell_pwd "$sh")"
  check "$sh: Ctrl-C leaves no temporary file" "" "$(leftovers)"
  tm kill-server 2>/dev/null
}

# A choice on the full screen, or in the tree browser, reaches the shell; Ctrl-C or an abort there
# leaves it where it was.
full_screen() {  # shell
  local sh=$1
  start_shell "$sh"
  tm send-keys "clear; kel '*quote'" Enter
  wait_for 'Please choose one'
  tm send-keys b
  check "$sh: full-screen choice" "$world/tree/single'quote" "$(shell_pwd "$sh")"
  tm send-keys "cd '$world/tree'; clear; kel '*quote'" Enter
  wait_for 'Please choose one'
  tm send-keys C-c
  check "$sh: Ctrl-C on the full screen stays" "$world/tree" "$(shell_pwd "$sh")"
  check "$sh: Ctrl-C on the full screen leaves no temporary file" "" "$(leftovers)"
  # The matches as a tree, from the tree's node: right to the first, down to the second.
  tm send-keys "cd '$world/tree'; clear; kel -g '*quote'" Enter
  wait_for 'search forward'
  tm send-keys l j Enter
  check "$sh: tree browser choice" "$world/tree/single'quote" "$(shell_pwd "$sh")"
  tm send-keys "cd '$world/tree'; clear; kel -g" Enter
  wait_for 'search forward'
  tm send-keys q
  check "$sh: tree browser abort stays" "$world/tree" "$(shell_pwd "$sh")"
  check "$sh: the tree browser leaves no temporary file" "" "$(leftovers)"
  tm kill-server 2>/dev/null
}

if command -v tmux >/dev/null; then
  printf '%s\n' "$world/tree/double\"quote" "$world/tree/single'quote" > "$KELHOME/treedata.kel"
  for sh in bash zsh fish; do
    command -v "$sh" >/dev/null || continue
    interrupt "$sh"
    full_screen "$sh"
  done
else
  fail "tmux is not installed"
fi

report shell
