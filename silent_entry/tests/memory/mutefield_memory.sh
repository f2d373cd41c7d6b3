#!/usr/bin/env bash
# Where a typed text lives, end to end on a private Xvfb display: a known text
# is typed with real keys, then the live memory of the process is searched
# for it (memory_search.cpp) while it is in the field, after each way of
# clearing it, after every Undo and Redo key, and at the very end of the
# process after a close. Mutefield must hold exactly one copy while the text
# is in the field and nothing after; the bare Qt no-echo program is searched
# the same way, to show what Qt alone leaves. Also: a Mutefield started by an
# unprivileged user is not dumpable, and it runs with locking refused. Last,
# Mutefield is searched the same way as a Wayland client of a private
# headless desktop (sway), with keys from wtype.
#
# Usage: mutefield_memory.sh MUTEFIELD BARE_NOECHO MEMORY_SEARCH SEND_CLOSE [--report]
# With --report the counts are printed and nothing is checked.
set -euo pipefail

mutefield=$1 bare=$2 memory_search=$3 send_close=$4
report_only=0
[[ ${5:-} == --report ]] && report_only=1

here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=../../../scripts/lib/x-session.sh
source "$here/../../../scripts/lib/x-session.sh"
# shellcheck source=../../../scripts/lib/wayland-session.sh
source "$here/../../../scripts/lib/wayland-session.sh"
app_pid="" clip_pid="" user_dir=""
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $clip_pid ]] && kill "$clip_pid" 2>/dev/null || true
  [[ -n $user_dir ]] && rm -rf "$user_dir"
  x_session_stop
  wayland_session_stop
}
trap cleanup EXIT

# shellcheck source=../../../testing/lib.sh
source "$here/../../../testing/lib.sh"
check() {  # check DESCRIPTION ACTUAL EXPECTED
  ((report_only)) && return 0
  if [[ $2 == "$3" ]]; then ok "$1: $2"; else fail "$1: $2, expected $3"; fi
}

x_session_start || exit 1
work=$X_SESSION_DIR
# In a sanitized build, LeakSanitizer's check at the end of a process stops
# its threads with ptrace, which the search at the end already holds; the
# other tests check for leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# Twelve characters, no six of them twice, so every place counts once.
text='Qz7Kp2Wm9Xv4'

# counts PID: "u8/u16/ucs4 copies, fragments, spread" of the text in PID's memory.
counts() {
  "$memory_search" "$1" "$text" | awk '
    /^copies/ {c[$2] = $3} /^fragments/ {f = $2} /^spread/ {s = $2}
    END {printf "%d/%d/%d %d %d\n", c["utf8"], c["utf16"], c["ucs4"], f, s}'
}

# The keys and the window, on the X display or on the Wayland desktop
# (session=wayland).
session=x
keys_type() {
  if [[ $session == x ]]; then xdotool type --delay 15 "$1"; else wayland_session_type "$1"; fi
}
keys_press() {
  if [[ $session == x ]]; then xdotool key --delay 5 "$@"; else wayland_session_key "$@"; fi
}
# window_up PID: the id of PID's window Form1, with the focus.
window_up() {
  local wid
  if [[ $session == x ]]; then
    wid=$(x_session_window "$1" Form1) && xdotool windowfocus --sync "$wid" && echo "$wid"
  else
    wid=$(wayland_session_window "$1" Form1) && echo "${wid%% *}"
  fi
}
close_window() {
  if [[ $session == x ]]; then "$send_close" "$1"; else wayland_session_close "$1"; fi
}

# Lets the program handle what was typed; the search does not wait for it.
settle() { sleep 0.4; }

# measure STEP: the counts after STEP. For Mutefield, whose outcome each
# checked step knows, it waits for that outcome up to 5 s, as a loaded
# machine may not have handled the keys yet: a true failure only takes
# longer to show. The bare program's counts are shown, not checked.
measure() {
  local want="" got
  if [[ $name == mutefield* ]] && ((!report_only)); then
    case $1 in
      typed) want="0/1/0 1 0" ;;
      ctrl+a,backspace | undo,redo | backspaces | paste,ctrl+a,backspace) want="0/0/0 0 0" ;;
    esac
  fi
  settle
  got=$(counts "$app_pid")
  for _ in $(seq 24); do
    [[ -z $want || $got == "$want" ]] && break
    sleep 0.2
    got=$(counts "$app_pid")
  done
  echo "$1 $got"
}

# search_program PROGRAM NAME: types and clears in every way, and leaves one
# line per step in $work/NAME.
search_program() {
  local program=$1 name=$2 wid code at_exit
  "$program" 2>"$work/$name.stderr" &
  app_pid=$!
  wid=$(window_up "$app_pid") || { fail "$name showed no window"; return; }
  {
    keys_type "$text"
    measure typed
    keys_press ctrl+a BackSpace
    measure ctrl+a,backspace
    keys_press ctrl+z ctrl+shift+z ctrl+y alt+BackSpace
    measure undo,redo
    keys_type "$text"
    # The field's own "Edit1" went with Ctrl+A; these are the typed ones.
    local -a backspaces
    mapfile -t backspaces < <(yes BackSpace | head -n ${#text})
    keys_press "${backspaces[@]}"
    measure backspaces
    # Pasted rather than typed: the text comes whole, in buffers of Qt's.
    # Not on the headless Wayland desktop: sway hands over the X clipboard
    # only to a client that has the keyboard, and there the only keyboard
    # is each wtype's, gone once it has typed.
    if [[ $session == x ]]; then
      printf %s "$text" | xclip -quiet -selection clipboard 2>/dev/null &
      clip_pid=$!
      sleep 0.2
      # The transfer from the clipboard's owner takes a few rounds of the loop.
      keys_press ctrl+v; settle; keys_press End; settle
      kill "$clip_pid" 2>/dev/null || true
      wait "$clip_pid" 2>/dev/null || true
      clip_pid=""
      measure pasted
      keys_press ctrl+a BackSpace
      measure paste,ctrl+a,backspace
    fi
    keys_type "$text"; settle
    # At the end of the process, with the text still in the field.
    "$memory_search" --at-exit "$app_pid" "$text" >"$work/at_exit" &
    local search_pid=$!
    for _ in $(seq 100); do grep -q attached "$work/at_exit" && break; sleep 0.05; done
    close_window "$wid"
    wait "$search_pid" || true
    at_exit=$(awk '/^copies/ {c[$2] = $3} /^fragments/ {f = $2} /^spread/ {s = $2} /^exit/ {e = $2}
      END {printf "%d/%d/%d %d %d exit=%s\n", c["utf8"], c["utf16"], c["ucs4"], f, s, e}' "$work/at_exit")
    echo "at-exit $at_exit"
  } >"$work/$name"
  code=0
  wait "$app_pid" || code=$?
  app_pid=""
  echo "exit $code" >>"$work/$name"
}

# The search must be able to find each thing the checks below count, or
# their zeros would prove nothing: a process of our own holds the text in
# each encoding and as a table of one character per 8 bytes.
python3 -c 'import sys, time
t = sys.stdin.readline().strip()
held = [t.encode("utf-16-le"), t.encode("utf-32-le"), b"".join(c.encode() + bytes(7) for c in t)]
print("ready", flush=True)
time.sleep(60)' <<<"$text" >"$work/planted" &
app_pid=$!
for _ in $(seq 100); do grep -q ready "$work/planted" && break; sleep 0.05; done
planted=$(counts "$app_pid")
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""
check "the search finds every encoding, fragments and a table in a process that holds them" \
  "$(awk -F'[/ ]' '{print ($1 && $2 && $3 && $4 && $5) ? "all found" : $0}' <<<"$planted")" "all found"

search_program "$mutefield" mutefield
search_program "$bare" bare

steps=(typed ctrl+a,backspace undo,redo backspaces pasted paste,ctrl+a,backspace at-exit)
step_title=("typed, in the field" "after Ctrl+A, Backspace" "after Undo and Redo keys"
  "after Backspace one by one" "pasted, in the field" "after Ctrl+A, Backspace"
  "at the end after a close")
# table NAME TITLE...: the steps of the runs NAME... side by side.
table() {
  local -a names=("$@")
  local i name line
  echo
  echo "copies of '$text' (UTF-8/UTF-16/UCS-4), fragments of 6+, spread tables of 6+"
  line=$(printf '%-30s' "")
  for name in "${names[@]}"; do line+=$(printf ' %-22s' "${titles[$name]}"); done
  echo "$line"
  for i in "${!steps[@]}"; do
    line=$(printf '%-30s' "${step_title[$i]}")
    for name in "${names[@]}"; do line+=$(printf ' %-22s' "$(step "${steps[$i]}" "$name")"); done
    echo "$line"
  done
  echo
}
declare -A titles=([mutefield]=Mutefield [bare]="bare Qt no-echo" [mutefield_wayland]="Mutefield, Wayland")
step() { awk -v s="$1" '$1 == s {$1 = ""; print substr($0, 2)}' "$work/${2:-mutefield}"; }

# check_mutefield NAME WHERE: the run NAME kept the text as it must; a step
# it did not take is not checked.
check_mutefield() {
  local name=$1 where=$2 s
  check "Mutefield$where, typed: one UTF-16 copy, no other fragment, no table" "$(step typed "$name")" "0/1/0 1 0"
  # Not checked while pasted: the text's bytes may still sit in the window
  # system connection's read buffer (libxcb's or libwayland's, out of the
  # program's reach) until more traffic overwrites them, as the keys that
  # clear the field do.
  for s in ctrl+a,backspace undo,redo backspaces paste,ctrl+a,backspace; do
    [[ -z $(step "$s" "$name") ]] || check "Mutefield$where, $s: nothing" "$(step "$s" "$name")" "0/0/0 0 0"
  done
  check "Mutefield$where at the end of the process: nothing, exit code 0" "$(step at-exit "$name")" "0/0/0 0 0 exit=0"
  check "Mutefield$where: exit code after the close" "$(step exit "$name")" 0
}
table mutefield bare
check_mutefield mutefield ""
check "Mutefield's standard error" "$(cat "$work/mutefield.stderr")" ""

# --- started by an unprivileged user ----------------------------------------
# Its own runtime folder and home, so Qt has what it needs; outside the
# session's folder, which only root may enter.
user_dir=$(mktemp -d)
chown nobody "$user_dir"
# Each step execs the next, so the program keeps the PID of the first.
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups
  env HOME="$user_dir" XDG_RUNTIME_DIR="$user_dir" DISPLAY="$DISPLAY")
# unprivileged PROGRAM NAME [PRLIMIT...]: starts it as nobody and notes who
# owns /proc/PID/mem, whether nobody can read that memory, and the locked
# memory; then closes it.
unprivileged() {
  local program=$1 name=$2 wid owner first readable locked code
  shift 2
  "${as_nobody[@]}" "$@" "$program" 2>"$work/$name.stderr" &
  app_pid=$!
  if ! wid=$(x_session_window "$app_pid" Form1); then
    fail "$name as nobody showed no window: $(cat "$work/$name.stderr")"
    kill "$app_pid" 2>/dev/null || true
    app_pid=""
    return
  fi
  owner=$(stat -c %U "/proc/$app_pid/mem")
  # The first page of the program's own file, there in every build.
  first=$(head -n1 "/proc/$app_pid/maps" | cut -d- -f1)
  readable=no
  "${as_nobody[@]}" dd if="/proc/$app_pid/mem" of=/dev/null bs=4096 count=1 skip=$((16#$first / 4096)) \
    2>/dev/null && readable=yes
  locked=$(awk '/^VmLck/ {print $2}' "/proc/$app_pid/status")
  "$send_close" "$wid"
  code=0
  wait "$app_pid" || code=$?
  app_pid=""
  echo "$owner $readable $locked $code"
}
unprivileged "$mutefield" mutefield_nobody >"$work/mutefield_nobody"
unprivileged "$bare" bare_nobody >"$work/bare_nobody"
unprivileged "$mutefield" mutefield_no_lock prlimit --memlock=0:0 >"$work/mutefield_no_lock"
read -r m_owner m_readable m_locked m_code <"$work/mutefield_nobody"
read -r b_owner b_readable _ _ <"$work/bare_nobody"
read -r _ _ r_locked r_code <"$work/mutefield_no_lock"
echo "started by nobody: /proc/PID/mem owned by $m_owner (bare Qt: $b_owner), readable by nobody:" \
  "$m_readable (bare Qt: $b_readable), locked ${m_locked} kB (with RLIMIT_MEMLOCK 0: ${r_locked} kB)"
check "Mutefield as nobody: /proc/PID/mem owned by" "$m_owner" root
check "Mutefield as nobody: its memory readable by nobody" "$m_readable" no
# AddressSanitizer turns mlock into nothing.
if [[ "$(ldd "$mutefield")" == *libasan* ]]; then
  echo "locking not checked: AddressSanitizer does not lock"
else
  check "Mutefield as nobody: the text's memory locked (kB)" "$m_locked" 64
fi
check "Mutefield as nobody: exit code" "$m_code" 0
check "Mutefield with locking refused: locked kB" "$r_locked" 0
check "Mutefield with locking refused: exit code" "$r_code" 0
# The check above can tell: without the flag the owner is the user.
check "bare Qt as nobody: /proc/PID/mem owned by" "$b_owner" nobody

# --- as a Wayland client ------------------------------------------------------
x_session_stop
wayland_session_start || exit 1
work=$WAYLAND_SESSION_DIR/client
session=wayland
search_program "$mutefield" mutefield_wayland
table mutefield_wayland
check_mutefield mutefield_wayland " on Wayland"
# Qt 6.4 warns of the keyboard leaving a window it has just destroyed, which
# sway announces after the window went: noise of theirs, not the program's.
check "Mutefield's standard error on Wayland" \
  "$(grep -v '^qt.qpa.wayland: Ignoring unexpected wl_keyboard.leave event' "$work/mutefield_wayland.stderr")" ""

finish "memory"
((report_only)) || echo "all memory checks passed"
