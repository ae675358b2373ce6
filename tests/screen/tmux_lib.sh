# Shared by the tests of kel's screens on a real terminal: kel runs in a tmux pane, and these
# read what is drawn, send keys, and judge what kel left behind.
#
# The sourcing script sets `world` (a temporary directory, removed afterwards by its own trap,
# which also kills the server on `sock`), `home` (KELHOME) and `kel` (the program) before it calls
# start; `startdir` names the directory kel starts in (default: the script's own).
sock=

# Runs kel on the pane's terminal, recording its process id, its exit status and the
# terminal's settings before and after.
write_wrapper() {
cat > "$world/wrap.sh" <<'EOF'
w=$1
shift
# Ctrl-C is for kel alone; a handler (unlike an ignored signal) is not inherited.
trap : INT
echo "before kel"
stty -g > "$w/stty.before"
if [ -n "${PIPE_OUT-}" ]; then
  sh -c 'echo $$ > "$0/pid"; exec "$@"' "$w" "$@" | cat
else
  sh -c 'echo $$ > "$0/pid"; exec "$@"' "$w" "$@"
fi
echo $? > "$w/status.part"
stty -g > "$w/stty.after"
mv "$w/status.part" "$w/status"
echo "after kel"
exec sleep 600
EOF
}

# --- Driving tmux. ---
runs=0
# Starts `kel ARGS...` in a fresh pane of COLS x LINES. Leading VAR=value words go to the
# environment.
start() {  # cols lines [VAR=value...] args...
  local cols=$1 lines=$2 env=()
  shift 2
  while [[ $# -gt 0 && $1 =~ ^[A-Z_]+= ]]; do env+=("$1"); shift; done
  [ -n "$sock" ] && tmux -S "$sock" kill-server 2>/dev/null
  [ -f "$world/wrap.sh" ] || write_wrapper
  runs=$((runs + 1))
  sock=$world/tmux-$runs  # inside the world, so that nothing is left behind
  rm -f "$world/go" "$world/status" "$world/pid" "$world/stty.before" "$world/stty.after"
  local cmd
  cmd=$(printf '%q ' env KELHOME="$home" KELGOFILE="$world/go" "${env[@]}" \
    sh "$world/wrap.sh" "$world" "$kel" "$@")
  tmux -S "$sock" -f /dev/null new-session -d -c "${startdir:-$PWD}" -x "$cols" -y "$lines" "$cmd"
}
pane() { tmux -S "$sock" capture-pane -p; }
row() { pane | sed -n "$(($1 + 1))p"; }
cursor() { tmux -S "$sock" display -p '#{cursor_x},#{cursor_y}'; }
keys() { tmux -S "$sock" send-keys "$@"; }
# Waits until the pane shows `text` (ASan builds start slowly).
wait_for() {  # text
  for _ in $(seq 150); do pane | grep -qF -- "$1" && return 0; sleep 0.1; done
  echo "timed out waiting for: $1"
  pane
  return 1
}
# Checks a row, giving the screen time to be redrawn.
expect_row() {  # name row expected
  local actual
  for _ in $(seq 50); do
    actual=$(row "$2")
    [ "$actual" == "$3" ] && break
    sleep 0.1
  done
  check "$1 (row $2)" "$3" "$actual"
}
finished() {
  for _ in $(seq 150); do [ -f "$world/status" ] && return 0; sleep 0.1; done
  echo "timed out waiting for kel to end"
  pane
  return 1
}
went() { cat "$world/go" 2>/dev/null; }
# After kel ended: the terminal's settings are as before, the full screen is gone and the
# shell's own text is back.
given_back() {  # name
  finished
  check "$1: terminal settings restored" "$(cat "$world/stty.before")" \
    "$(cat "$world/stty.after" 2>/dev/null)"
  check "$1: screen restored" "before kel" "$(row 0)"
}

