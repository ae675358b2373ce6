#!/usr/bin/env bash
# Loads the shell integration into real bash, zsh and fish and checks the shell's own working
# directory after `kel`, for awkward directory names, for runs that change nothing, and for
# Ctrl-C at a prompt of kel (typed into an interactive shell through tmux).
#
# Usage: run_shell_tests.sh STAGE   (STAGE: the install prefix holding bin/kel and share/kel)
set -u
stage=$(cd "$1" && pwd -P)
bin=$stage/bin
share=$stage/share/kel
passed=0
failed=0

world=$(mktemp -d "${TMPDIR:-/tmp}/kel-shell-XXXXXX")
world=$(cd "$world" && pwd -P)
trap 'tmux -L kel-test kill-server 2>/dev/null; chmod -R u+rwx "$world"; rm -rf "$world"' EXIT
export KELHOME=$world/home
export TMPDIR=$world/tmp
export PATH=$bin:$PATH
mkdir -p "$KELHOME" "$TMPDIR" "$world/tree"
: > "$KELHOME/treedata.kel"

check() {  # name expected actual
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s\n  expected: [%s]\n  actual:   [%s]\n' "$1" "$2" "$3"
  fi
}

# The integration's own temporary files (shells keep files of their own in TMPDIR too).
leftovers() { (cd "$TMPDIR" && ls -d kel.* 2>/dev/null); }

# Runs `kel ARGS...` through the function in SHELL, started in DIR; prints the directory the
# shell is in afterwards.
in_shell() {  # shell dir args...
  local sh=$1 dir=$2
  shift 2
  case $sh in
    bash) bash --norc --noprofile -c 'source "$0"; cd -- "$1" || exit; shift; kel "$@" >/dev/null; pwd' \
            "$share/kel.bash" "$dir" "$@" ;;
    zsh) zsh -f -c 'source "$0"; cd -- "$1" || exit; shift; kel "$@" >/dev/null; pwd' \
           "$share/kel.bash" "$dir" "$@" ;;
    fish) fish --no-config -c 'source $argv[1]; cd -- $argv[2]; or exit; kel $argv[3..-1] >/dev/null; pwd' \
            "$share/kel.fish" "$dir" "$@" ;;
  esac
}

names=("with space" "single'quote" 'double"quote' '$(touch pwned)' 'back\slash' '-leading dash'
       'semi;colon&amp' '`tick`' 'trail ')
for name in "${names[@]}"; do mkdir -p "$world/tree/$name"; done

for sh in bash zsh fish; do
  if ! command -v "$sh" >/dev/null; then
    failed=$((failed + 1)); echo "FAIL: $sh is not installed"; continue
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

# Ctrl-C while kel waits for an answer: the shell stays, nothing is left behind.
interrupt() {  # shell
  local sh=$1 out=$world/pwd-$1
  rm -f "$out"
  local start
  case $sh in
    bash) start="bash --norc --noprofile -i" ;;
    zsh) start="zsh -f -i" ;;
    fish) start="fish --no-config -i" ;;
  esac
  tmux -L kel-test kill-server 2>/dev/null
  tmux -L kel-test -f /dev/null new-session -d -x 120 -y 30 \
    "env KELHOME='$KELHOME' TMPDIR='$TMPDIR' PATH='$PATH' $start"
  local file=$share/kel.bash
  [ "$sh" = fish ] && file=$share/kel.fish
  tmux -L kel-test send-keys "source '$file'; cd '$world/tree'" Enter
  tmux -L kel-test send-keys "kel -l" Enter
  for _ in $(seq 50); do
    tmux -L kel-test capture-pane -p | grep -q 'Enter alias' && break
    sleep 0.1
  done
  tmux -L kel-test send-keys C-c
  sleep 0.3
  tmux -L kel-test send-keys "pwd > '$out'" Enter
  for _ in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
  check "$sh: Ctrl-C at a prompt stays" "$world/tree" "$(cat "$out" 2>/dev/null)"
  check "$sh: Ctrl-C leaves no temporary file" "" "$(leftovers)"
  tmux -L kel-test kill-server 2>/dev/null
}
if command -v tmux >/dev/null; then
  for sh in bash zsh fish; do command -v "$sh" >/dev/null && interrupt "$sh"; done
else
  failed=$((failed + 1)); echo "FAIL: tmux is not installed"
fi

echo "shell: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
