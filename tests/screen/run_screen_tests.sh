#!/usr/bin/env bash
# The full-screen chooser on a real terminal: kel runs in tmux panes of several sizes; the
# tests check what is drawn where, the directory handed over through KELGOFILE, and that the
# terminal is given back as it was on every way out (a choice, Esc, Ctrl-C, SIGTERM, a resize
# on the way).
#
# Usage: run_screen_tests.sh STAGE   (STAGE: the install prefix holding bin/kel)
set -u
stage=$(cd "$1" && pwd -P)
kel=$stage/bin/kel
source "$(dirname "$0")/../checks.sh"
source "$(dirname "$0")/tmux_lib.sh"

world=$(mktemp -d "${TMPDIR:-/tmp}/kel-screen-XXXXXX")
world=$(cd "$world" && pwd -P)
sock=
trap '[ -n "$sock" ] && tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$world"' EXIT
export LANG=C.UTF-8
unset LC_ALL

# --- The world: a home with a tree-data file, and the directories it names. ---
home=$world/home
mkdir -p "$home"
for i in $(seq -w 1 30); do mkdir -p "$world/t/d$i/proj"; done
for i in $(seq -w 1 60); do mkdir -p "$world/m/d$i/many"; done
mkdir -p "$world/two/a/pair" "$world/two/b/pair" "$world/s/a" "$world/s/b" "$world/s/c"
utf_names=("日本" "$(printf 'e\xcc\x81t\xc3\xa9')" "$(printf 'bad\xff')" "$(printf '\001ctl')")
for n in "${utf_names[@]}"; do mkdir -p "$world/u/$n/pick"; done
{
  for d in "$world"/t/*/proj "$world"/m/*/many "$world"/two/*/pair; do echo "$d"; done
  for n in "${utf_names[@]}"; do echo "$world/u/$n/pick"; done
} > "$home/treedata.kel"
# A stack of three, the newest current.
for d in a b c; do KELHOME=$home "$kel" -c "$world/s/$d" >/dev/null; done

header30="Perfect match for 30 directories.     w=up x=down ?=help  Page"
prompt="Please choose one (<Enter> to abort):"

# --- The stack with "=" (first, while it holds the three entries made above). ---
start 80 25 =
wait_for "$prompt"
expect_row "stack oldest first" 19 "a $world/s/a"
expect_row "stack newest last and current" 21 "c $world/s/c *"
expect_row "stack has no header" 23 "$(printf '%38s' '')w=up x=down ?=help  Page 1/1"
keys Down a
given_back "stack"
check "stack choice" "$world/s/a" "$(went)"

# --- 80x25: pages of 22 letters. ---
start 80 25 proj
wait_for "$prompt"
expect_row "80x25 first screen is the last page" 0 "a $world/t/d09/proj"
expect_row "80x25 last row of the list" 21 "v $world/t/d30/proj"
expect_row "80x25 row between list and header" 22 ""
expect_row "80x25 header and hint" 23 "$header30 2/2"
expect_row "80x25 prompt" 24 "$prompt"
check "80x25 cursor after the prompt" "39,24" "$(cursor)"
keys w
expect_row "80x25 first page sits at the bottom" 14 "a $world/t/d01/proj"
expect_row "80x25 above the first page" 13 ""
expect_row "80x25 first page's last row" 21 "h $world/t/d08/proj"
expect_row "80x25 hint on the first page" 23 "$header30 1/2"
keys '?'
expect_row "80x25 help" 0 "w or <Up>         Page Up."
expect_row "80x25 help's last line" 11 "Type w or x to quit help."
keys x
expect_row "80x25 page down ends the help" 0 "a $world/t/d09/proj"
keys c
given_back "80x25 letter"
check "80x25 letter c chooses entry 11" "$world/t/d11/proj" "$(went)"
check "80x25 exit status" "0" "$(cat "$world/status")"
check "80x25 the arrow follows" "-> $world/t/d11/proj" "$(row 2)"

# --- 80x19: pages of 16, too low for the help; a two-digit choice. ---
start 80 19 proj
wait_for "$prompt"
expect_row "80x19 first row" 0 "a $world/t/d15/proj"
expect_row "80x19 last row" 15 "p $world/t/d30/proj"
keys '?'
expect_row "80x19 no room for help" 0 "Screenheight must be > 20 for help."
keys 1
expect_row "80x19 typed digit echoed" 18 "$prompt  1"
check "80x19 cursor after the digit" "40,18" "$(cursor)"
keys 2
given_back "80x19 digits"
check "80x19 typed 12 chooses the 12th row" "$world/t/d26/proj" "$(went)"

# --- 120x50 with -N: pages of 47 numbered rows. ---
start 120 50 -N many
wait_for "$prompt"
expect_row "120x50 numbered first row" 0 " 1 $world/m/d14/many"
expect_row "120x50 numbered last row" 46 "47 $world/m/d60/many"
expect_row "120x50 header" 48 "Perfect match for 60 directories.     w=up x=down ?=help  Page 2/2"
keys PPage
expect_row "120x50 page up" 34 " 1 $world/m/d01/many"
expect_row "120x50 page up, last row" 46 "13 $world/m/d13/many"
keys 1 3
given_back "120x50 numbers"
check "120x50 typed 13 on the first page" "$world/m/d13/many" "$(went)"

# --- 80x3: too low; the console list runs instead. ---
start 80 3 pair
wait_for "$prompt"
check "80x3 says why" "1" \
  "$(tmux -S "$sock" capture-pane -p -S -50 | grep -cxF 'Kel: error: screen height must be > 3.')"
keys 2 Enter
finished
check "80x3 console choice" "$world/two/b/pair" "$(went)"

# --- Standard output not a terminal, or a terminal curses does not know or cannot use. ---
start 80 25 PIPE_OUT=1 pair
wait_for "$prompt"
check "piped output says why" "1" \
  "$(pane | grep -cxF 'Kel: cannot start the full screen: standard output is not a terminal.')"
keys 1 Enter
finished
check "piped output console choice" "$world/two/a/pair" "$(went)"

start 80 25 TERM=nosuch pair
wait_for "$prompt"
check "unknown terminal says why" "1" \
  "$(pane | grep -cxF "Kel: cannot start the full screen: cannot set up the terminal 'nosuch'.")"
keys Enter
finished
check "unknown terminal, nothing chosen" "" "$(went)"

start 80 25 TERM=dumb pair
wait_for "$prompt"
check "terminal without cursor addressing says why" "1" \
  "$(pane | grep -cxF "Kel: cannot start the full screen: the terminal 'dumb' cannot move its cursor.")"
keys 2 Enter
given_back "dumb terminal"
check "dumb terminal console choice" "$world/two/b/pair" "$(went)"

# --- Resizing while the list is shown. ---
start 80 25 proj
wait_for "$prompt"
tmux -S "$sock" resize-window -x 80 -y 10
expect_row "resized to 10 lines: pages of 7" 0 "a $world/t/d24/proj"
expect_row "resized to 10 lines: last row" 6 "g $world/t/d30/proj"
expect_row "resized to 10 lines: hint" 8 "$header30 5/5"
tmux -S "$sock" resize-window -x 80 -y 3
expect_row "resized to 3 lines" 0 "Screen too small."
tmux -S "$sock" resize-window -x 40 -y 25
expect_row "resized back" 0 "a $world/t/d09/proj"
expect_row "resized back, prompt cut at the width" 23 "Perfect match for 30 directories.     w="
keys Escape
given_back "resize then Esc"
check "Esc chooses nothing" "" "$(went)"

# --- Ctrl-C and SIGTERM give the terminal back. ---
start 80 25 proj
wait_for "$prompt"
keys C-c
given_back "Ctrl-C"
check "Ctrl-C chooses nothing" "" "$(went)"
check "Ctrl-C ends kel normally" "yes" "$([ "$(cat "$world/status")" -lt 128 ] && echo yes)"

start 80 25 proj
wait_for "$prompt"
kill -TERM "$(cat "$world/pid")"
given_back "SIGTERM"
check "SIGTERM ends kel by the signal" "143" "$(cat "$world/status")"
check "SIGTERM chooses nothing" "" "$(went)"

# --- UTF-8 names: characters as they are, the rest escaped; scrolling counts characters. ---
start 80 25 pick
wait_for "$prompt"
expect_row "control character escaped" 18 "a $world/u/\\x01ctl/pick"
expect_row "invalid byte escaped" 19 "b $world/u/bad\\xff/pick"
expect_row "combining accent" 20 "c $world/u/${utf_names[1]}/pick"
expect_row "wide characters" 21 "d $world/u/日本/pick"
n=$((${#world} + 5))  # "<world>/u/" and two characters
for _ in $(seq $((n / 10))); do keys ']'; done
for _ in $(seq $((n % 10))); do keys Right; done
expect_row "scrolled past two wide characters" 21 "d /pick"
expect_row "scrolled past an escaped byte" 18 "a tl/pick"
expect_row "scrolled past an accented letter" 20 "c $(printf '\xc3\xa9')/pick"
keys Home
expect_row "Home scrolls back" 21 "d $world/u/日本/pick"
keys d
given_back "UTF-8"
check "UTF-8 choice" "$world/u/日本/pick" "$(went)"

report screen
