#!/usr/bin/env bash
# The tree browser (kel -g) on a real terminal: kel runs in tmux panes; the tests walk, search,
# fold, zoom and read the help, and check what is drawn, the directory handed over through
# KELGOFILE, and that the terminal is given back on every way out.
#
# Usage: run_browser_tests.sh STAGE   (STAGE: the install prefix holding bin/kel)
set -u
stage=$(cd "$1" && pwd -P)
kel=$stage/bin/kel
source "$(dirname "$0")/../checks.sh"
source "$(dirname "$0")/tmux_lib.sh"

# A world of a fixed width, so that the rows of the tree can be written out.
world=$(mktemp -d /tmp/kb.XXXXXX)
trap '[ -n "$sock" ] && tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$world"' EXIT
export LANG=C.UTF-8
unset LC_ALL
w=${world##*/}  # kb.XXXXXX, 9 characters
pad=$(printf '%26s' '')

home=$world/home
mkdir -p "$home"
dirs=(t/docs/guide t/docs/日本 t/src/app t/src/lib x/a/pair x/b/pair)
for d in "${dirs[@]}"; do mkdir -p "$world/$d"; echo "$world/$d"; done > "$home/treedata.kel"
startdir=$world/t/src

hint="/ = search forward,  ? = search backward,  : = help"
dashes=$(printf '%80s' '' | tr ' ' -)

# --- Walking, searching, folding and zooming; Enter while zoomed. ---
start 80 25 -g
wait_for "$hint"
expect_row "tree row 0" 0 " / --- tmp --- $w -+- t -+- docs -+- guide"
expect_row "wide characters" 1 "$pad|     |        \`- 日本"
expect_row "cursor on the current directory" 2 "$pad|     \`-<src>-+- app"
expect_row "last row" 5 "$pad      \`- b --- pair"
expect_row "status: a line of dashes" 22 "$dashes"
expect_row "status: the path" 23 "$world/t/src"
expect_row "status: the keys" 24 "$hint"
keys l
expect_row "right goes to the first child" 23 "$world/t/src/app"
keys j
expect_row "down goes to the next sibling" 3 "$pad|             \`-<lib>"
keys / g u
expect_row "search forward" 23 "$world/t/docs/guide"
expect_row "search text" 24 "Search: /gu"
keys BSpace
expect_row "backspace shortens the text" 24 "Search: /g"
expect_row "backspace leaves the cursor" 23 "$world/t/docs/guide"
keys q
expect_row "q is text in search mode" 24 "Search: /gq"
keys Escape
expect_row "Esc leaves search mode" 24 "$hint"
keys '?' p a
expect_row "search backward goes round" 23 "$world/x/a/pair"
expect_row "backward search text" 24 "Search: ?pa"
keys Escape h h -
expect_row "folded node" 4 "$pad\`+<x>"
expect_row "folded rows are gone" 5 ""
keys +
expect_row "unfolded again" 5 "$pad      \`- b --- pair"
keys 1 / s r c Escape z
expect_row "zoomed in" 0 "<src>-+- app"
expect_row "zoomed in, second row" 1 "      \`- lib"
expect_row "zoomed in, the full path" 23 "$world/t/src"
keys j j Enter
given_back "Enter while zoomed"
check "Enter while zoomed gives the full path" "$world/t/src/lib" "$(went)"
check "Enter: exit status" "0" "$(cat "$world/status")"
check "Enter: the arrow follows" "-> $world/t/src/lib" "$(row 2)"

# --- The help pages; then q aborts. ---
start 80 25 -g
wait_for "$hint"
keys :
expect_row "help page 1" 0 "NAVIGATE MODE:"
expect_row "help page 1, last line" 20 "Press any key."
keys j
expect_row "help page 2" 0 "SEARCH MODE with wildcard and subdir support:"
expect_row "help page 2, last line" 18 "Press any key."
keys q
expect_row "help page 3" 0 "ZOOMING:"
keys x
expect_row "the tree is back" 2 "$pad|     \`-<src>-+- app"
keys q
given_back "q"
check "q chooses nothing" "" "$(went)"
check "q: exit status" "1" "$(cat "$world/status")"

# --- A tree area of 20 lines is too low for the help. ---
start 80 23 -g
wait_for "$hint"
keys :
expect_row "no room for help" 0 "Screenheight must be > 20 for help"
keys x Escape
given_back "Esc"
check "Esc chooses nothing" "" "$(went)"

# --- Resizing redraws at the new size. ---
start 80 25 -g
wait_for "$hint"
tmux -S "$sock" resize-window -x 60 -y 12
expect_row "resized: dashes" 9 "$(printf '%60s' '' | tr ' ' -)"
expect_row "resized: the keys" 11 "$hint"
expect_row "resized: the cursor's row" 2 "$pad|     \`-<src>-+- app"
tmux -S "$sock" resize-window -x 80 -y 3
expect_row "resized too small" 0 "Screen too small."
tmux -S "$sock" resize-window -x 80 -y 25
expect_row "resized back" 22 "$dashes"
keys Enter
given_back "resize then Enter"
check "resize then Enter" "$world/t/src" "$(went)"

# --- Ctrl-C leaves search mode, a second one aborts; SIGTERM ends kel by the signal. ---
start 80 25 -g
wait_for "$hint"
keys / l C-c
expect_row "Ctrl-C leaves search mode" 24 "$hint"
keys C-c
given_back "Ctrl-C"
check "Ctrl-C chooses nothing" "" "$(went)"
check "Ctrl-C ends kel normally" "1" "$(cat "$world/status")"

start 80 25 -g
wait_for "$hint"
kill -TERM "$(cat "$world/pid")"
given_back "SIGTERM"
check "SIGTERM ends kel by the signal" "143" "$(cat "$world/status")"
check "SIGTERM chooses nothing" "" "$(went)"

# --- Several matches of a name, as a tree. ---
start 80 25 -g pair
wait_for "$hint"
expect_row "matches as a tree" 0 " / --- tmp ---<$w>--- x -+- a --- pair"
expect_row "matches as a tree, second row" 1 "$pad      \`- b --- pair"
expect_row "the cursor on the deepest node on the way" 23 "$world"
keys e j Enter
given_back "-g NAME"
check "-g NAME chooses a match" "$world/x/b/pair" "$(went)"

# --- No terminal: said, nothing entered. ---
start 80 25 PIPE_OUT=1 -g
wait_for "after kel"
check "piped output says why" "1" \
  "$(pane | grep -cxF 'Kel: cannot start the full screen: standard output is not a terminal.')"
finished
check "piped output: nothing entered" "" "$(went)"

report browser
