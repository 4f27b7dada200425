#!/usr/bin/env bash
# The console dialogue of velmoras.exe on wine's own console, driven from tmux: a whole section typed
# with some editing keys must leave the same screen as the Linux program leaves in a tmux pane of the
# same size; a section typed with standard output to a file must give the Linux program's file and
# echo; and Ctrl-C at a line input must end the run with "*Break*" and the pause.
#   tests/windows_console_smoke.sh WINDOWS_PROGRAM LINUX_PROGRAM
# Wine's console is not Windows's: this is a rough check of the console platform, not a proof.
set -euo pipefail
exe="$1"
native="$2"
socket=""
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
screens="$(mktemp -d)"
trap 'for s in linux windows linux-typed windows-typed break; do tmux -L "velmoras-$s-$$" kill-server 2>/dev/null || true; done
      rm -rf "$screens"' EXIT
export WINEDEBUG=-all

# start NAME COMMAND: a new 80 by 25 pane running COMMAND on a tmux server of its own, kept after
# the command ends.
start() {
  socket="velmoras-$1-$$"
  tmux_ start-server \; set -g remain-on-exit on \; new-session -d -s s -x 80 -y 25 "$2"
}
screen() { tmux_ capture-pane -p -t s; }
# wait_for TEXT: until the pane shows TEXT (at most 30 s: wine's first start is slow).
wait_for() {
  for _ in $(seq 300); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "windows console: never saw \"$1\"; the pane:" >&2
  screen >&2
  return 1
}
# state: the pane's text and cursor.
state() { screen; tmux_ display -p -t s '#{cursor_x},#{cursor_y},#{pane_dead}'; }
# keys KEY...: sends the keys (tmux's names), then waits until the pane has changed and then stayed
# the same for 0.2 s (or 5 s have passed).
keys() {
  local before now last
  before="$(state)"
  tmux_ send-keys -t s "$@"
  last="$before"
  for _ in $(seq 100); do
    sleep 0.1
    now="$(state)"
    [ "$now" != "$before" ] && [ "$now" = "$last" ] && return 0
    last="$now"
  done
}
# answer TEXT: types TEXT at the prompt that is shown now, then Enter.
answer() {
  [ -n "$1" ] && tmux_ send-keys -t s -l -- "$1"
  keys Enter
}

# dialogue NAME COMMAND: one section of two areas, typed with editing keys; the screen at the end
# goes to $screens/NAME. The pane's shell then waits, so that nothing is written after the
# program's last line.
dialogue() {
  start "$1" "$2; sleep 60"
  wait_for "?"
  answer 2
  answer 4                                          # nodes of area 1
  answer 1                                          # its weight
  for xy in 0 0 4 0 4 3 0 3; do answer "$xy"; done
  answer 3
  tmux_ send-keys -t s -l x; keys BSpace                    # typed and taken back
  answer -1
  tmux_ send-keys -t s -l 15; keys Left; keys Left; tmux_ send-keys -t s -l 0
  answer ""                                         # overwrites: "05"
  for xy in 1 2 2 1 2 2; do answer "$xy"; done
  wait_for "IXY"
  sleep 0.5
  screen > "$screens/$1"
}

dialogue linux "$native"
dialogue windows "wine $exe"
if ! diff "$screens/linux" "$screens/windows" >&2; then
  echo "windows console: the dialogue's screen differs from the Linux program's (above)" >&2
  exit 1
fi
echo "windows console: the dialogue's screen is the Linux program's ($(grep -c . "$screens/windows") lines)"

# typed NAME COMMAND: a triangle typed on the console while standard output goes to a file
# ($screens/NAME.out): the answers echoed on the console, and the file the transcript.
typed() {
  start "$1" "$2 > $screens/$1.out; sleep 60"
  for _ in $(seq 300); do
    [ -s "$screens/$1.out" ] && break
    sleep 0.1
  done
  sleep 0.5
  for answer in 1 3 1 0 0 4 0 0 3; do
    tmux_ send-keys -t s -l -- "$answer"
    keys Enter
  done
  for _ in $(seq 100); do
    grep -q IXY "$screens/$1.out" && break
    sleep 0.1
  done
  sleep 0.5
  screen > "$screens/$1.typed"
}
typed linux-typed "$native"
typed windows-typed "wine $exe"
if ! cmp "$screens/linux-typed.out" "$screens/windows-typed.out" ||
   ! diff "$screens/linux-typed.typed" "$screens/windows-typed.typed" >&2; then
  echo "windows console: typing with standard output to a file differs from the Linux program" >&2
  exit 1
fi
echo "windows console: typed with standard output to a file, the same transcript and echo as on Linux"

# Ctrl-C after the digits 12: "12*Break*", then the pause; a key then ends the run with status 0.
start break "wine $exe"
wait_for "?"
tmux_ send-keys -t s -l 12
tmux_ send-keys -t s C-c
wait_for "Hit any key to return to system"
screen | grep -qF "? 12*Break*" || { echo "windows console: no 12*Break*" >&2; screen >&2; exit 1; }
sleep 0.5
tmux_ send-keys -t s -l q
for _ in $(seq 100); do
  [ "$(tmux_ display -p -t s '#{pane_dead}')" = 1 ] && break
  sleep 0.1
done
status="$(tmux_ display -p -t s '#{pane_dead} #{pane_dead_status}')"
[ "$status" = "1 0" ] || { echo "windows console: after the pause: dead, status = $status" >&2; exit 1; }
echo "windows console: Ctrl-C gave 12*Break*, the pause, and exit status 0"
