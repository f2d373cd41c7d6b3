#!/usr/bin/env bash
# End to end on a private Xvfb display: the real program, real keys and
# mouse from xdotool, and what the screen shows read back with import. Then
# the same program on a private Wayland desktop (headless sway): keys from
# wtype, the screen from grim, and an X11 client of the same desktop
# listening to every key.
# Usage: mutefield_e2e.sh MUTEFIELD ECHO_PROBE NO_LAYOUT_PROBE SEND_CLOSE FONT_PROBE X_GONE_AT_CLOSE UNWIPED_PROBE
#                         COMPOSITOR_GONE_AT_CLOSE
set -euo pipefail

mutefield=$1 echo_probe=$2 no_layout_probe=$3 send_close=$4 font_probe=$5 x_gone_at_close=$6 unwiped_probe=$7
compositor_gone_at_close=$8
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=../../../scripts/lib/x-session.sh
source "$here/../../../scripts/lib/x-session.sh"
# shellcheck source=../../../scripts/lib/wayland-session.sh
source "$here/../../../scripts/lib/wayland-session.sh"
app_pid="" listener_pid=""

cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $listener_pid ]] && kill "$listener_pid" 2>/dev/null || true
  x_session_stop
  wayland_session_stop
}
trap cleanup EXIT

# shellcheck source=../../../testing/lib.sh
source "$here/../../../testing/lib.sh"

x_session_start || exit 1
work=$X_SESSION_DIR

# --- helpers ---------------------------------------------------------------
# start COMMAND...: runs it in the background, stderr to $work/stderr.
start() {
  "$@" 2>"$work/stderr" &
  app_pid=$!
}

# window_of PID NAME: the id of PID's visible window titled NAME, waiting up to 10 s.
window_of() { x_session_window "$1" "$2" 2>/dev/null; }

# finish: waits up to 10 s for the program to end and sets code to its exit
# code; a program that hangs is killed and counts as code 124.
finish() {
  code=124
  for _ in $(seq 200); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      code=0
      wait "$app_pid" || code=$?
      app_pid=""
      return
    fi
    sleep 0.05
  done
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# screen_hash: a hash of the screen's pixels (a PNG would carry a time stamp).
screen_hash() { import -display "$DISPLAY" -window root -depth 8 rgb:- | md5sum | cut -d' ' -f1; }

# screen_states: the distinct screens seen over 1.5 s; the caret blinks, so a
# still window shows at most two.
screen_states() {
  for _ in $(seq 12); do screen_hash; sleep 0.1; done | sort -u
}

clipboard() { timeout 5 xclip -o -selection "$1" 2>/dev/null || true; }

# --- Mutefield -------------------------------------------------------------
start "$mutefield"
if ! wid=$(window_of "$app_pid" Form1); then
  echo "Mutefield showed no window" >&2
  cat "$work/stderr" >&2
  exit 1
fi

geometry=$(xwininfo -id "$wid")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
w=$(awk '/^ *Width:/ {print $2}' <<<"$geometry")
h=$(awk '/^ *Height:/ {print $2}' <<<"$geometry")
# Without a window manager there is no frame: frame corner and inside coincide.
[[ "$x,$y ${w}x$h" == "192,114 696x480" ]] && ok "window at 192,114, inside 696x480" ||
  fail "window at $x,$y size ${w}x$h"

# Where the scaling rule puts Edit1 with the font in effect; its inside shows
# the palette's Base colour, white here, framed by a border of at most 3 px.
read -r text_height text_width < <("$font_probe")
left=$((208 * text_width / 6)); top=$((144 * text_height / 13))
right=$((309 * text_width / 6)); bottom=$((top + text_height + 8))
import -display "$DISPLAY" -window root "$work/start.png"
white=$(convert "$work/start.png" -crop 696x480+192+114 +repage -fill black +opaque white -trim \
  -format '%X %Y %w %h' info: | tr -d '+')
read -r wx wy ww wh <<<"$white"
if ((wx >= left && wx <= left + 3 && wy >= top && wy <= top + 3 &&
     wx + ww <= right && wx + ww >= right - 3 && wy + wh <= bottom && wy + wh >= bottom - 3)); then
  ok "Edit1 inside ${ww}x$wh at $wx,$wy within $left,$top-$right,$bottom (font $text_height/$text_width)"
else
  fail "Edit1 inside ${ww}x$wh at $wx,$wy, expected within $left,$top-$right,$bottom"
fi

# No window manager gives the focus, so do what one does on mapping.
xdotool windowfocus --sync "$wid"
screen_states >"$work/before"

xdotool type --delay 15 's3cret'
xdotool key Tab
xdotool type --delay 15 'more'
xdotool key BackSpace ctrl+a
screen_states >"$work/after_keys"
xdotool key ctrl+c ctrl+Insert
xdotool mousemove $((192 + left + 60)) $((114 + top + 8)) mousedown 1 \
  mousemove $((192 + left + 2)) $((114 + top + 8)) mouseup 1
xdotool key ctrl+x
screen_states >"$work/after_all"
import -display "$DISPLAY" -window root "$work/after.png"

if [[ -z $(comm -13 "$work/before" "$work/after_keys") && -z $(comm -13 "$work/before" "$work/after_all") ]]; then
  ok "typing, selecting and cutting change nothing on the screen"
else
  fail "the screen changed: $(compare -metric AE "$work/start.png" "$work/after.png" null: 2>&1) pixels differ"
fi

for selection in clipboard primary; do
  content=$(clipboard $selection)
  [[ $content != *s3cret* && $content != *Edit1* && $content != *more* ]] &&
    ok "the $selection selection holds none of the text" || fail "the $selection selection holds '$content'"
done

"$send_close" "$wid"
finish
[[ $code == 0 ]] && ok "a close request ends Mutefield with code 0" || fail "Mutefield ended with code $code"
if grep -q 's3cret\|more' "$work/stderr"; then fail "stderr holds typed text"; else ok "nothing typed reached stderr"; fi
if grep -q 'is not applied' "$work/stderr"; then
  fail "a protection was refused: $(grep 'is not applied' "$work/stderr")"
else
  ok "every protection applied: none refused on stderr"
fi

# --- a protection refused is said, and the program starts all the same ------
# The probe's libraries call the C library's free, not the wiping one. Under
# AddressSanitizer its own allocator wipes, and there is nothing to refuse.
if ldd "$unwiped_probe" | grep libasan >/dev/null; then
  ok "a refused protection: not checked under AddressSanitizer, whose allocator wipes"
else
  start "$unwiped_probe"
  if wid=$(window_of "$app_pid" Form1); then
    "$send_close" "$wid"
    finish
    said="Mutefield: wiping of freed memory is not applied: the libraries call another free than the program's"
    if [[ $code == 0 ]] && grep -qF "$said" "$work/stderr"; then
      ok "the libraries' frees unwiped: the refusal said on stderr, the window shown, code 0"
    else
      fail "the libraries' frees unwiped: code $code, stderr: $(cat "$work/stderr")"
    fi
  else
    fail "Mutefield whose libraries' frees are not wiped showed no window: $(cat "$work/stderr")"
  fi
fi

# --- the same window with an echoing field: the keys above do arrive -------
start "$echo_probe"
wid=$(window_of "$app_pid" Form1) || { fail "the echo probe showed no window"; exit 1; }
xdotool windowfocus --sync "$wid"
screen_states >"$work/probe_before"
xdotool type --delay 15 'ab'
xdotool key Tab
xdotool type --delay 15 'cd'
screen_states >"$work/probe_after"
[[ -n $(comm -13 "$work/probe_before" "$work/probe_after") ]] && ok "with echo, typing shows" ||
  fail "with echo, typing changed nothing: the keys do not reach the field"
xdotool key ctrl+a ctrl+c
content=$(clipboard clipboard)
# "cd" after the Tab landed in the field too: the focus stayed there.
[[ $content == Edit1abcd ]] && ok "with echo, Tab keeps the focus and copying works ('$content')" ||
  fail "with echo, the clipboard holds '$content', expected 'Edit1abcd'"
"$send_close" "$wid"
finish
[[ $code == 0 ]] || fail "the echo probe ended with code $code"

# --- an error during start-up --------------------------------------------
start "$no_layout_probe"
if box=$(window_of "$app_pid" "Application Error"); then
  ok "the last-resort box shows"
  xdotool search --all --onlyvisible --pid "$app_pid" --name '^Form1$' >/dev/null 2>&1 &&
    fail "a Form1 window exists beside the box"
  xdotool windowfocus --sync "$box" key Return
else
  fail "no 'Application Error' box"
fi
finish
[[ $code == 1 ]] && ok "a start-up error ends with code 1" || fail "start-up error: exit code $code"
expected="Exception EResNotFound in module $(basename "$no_layout_probe") at "
grep -q "^$expected[0-9A-F]\{16\}\.\s*$" "$work/stderr" && grep -q "^Resource TForm1 not found\.\s*$" "$work/stderr" &&
  ok "the report is on stderr" || fail "stderr: $(cat "$work/stderr")"

# --- no display at all ----------------------------------------------------
code=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$mutefield" 2>"$work/stderr" || code=$?
[[ $code == 1 ]] && grep -q "^Exception EPlatformError in module $(basename "$mutefield") at " "$work/stderr" &&
  ok "without a display: a start-up report and code 1" || fail "without a display: code $code, $(cat "$work/stderr")"

# --- the X session ends while the program ends (last: it ends the display) --
# The window is gone, the program still closes its display; a session ending
# in that moment is no error. ASan would refuse a library preloaded before it.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 LD_PRELOAD=$x_gone_at_close \
  KILL_X_SERVER_PID=$X_SESSION_XVFB_PID "$mutefield" 2>"$work/stderr" &
app_pid=$!
if wid=$(window_of "$app_pid" Form1); then
  "$send_close" "$wid"
  # This shell started the Xvfb that the program kills: its "Killed" notice
  # is ours, not the program's.
  finish 2>/dev/null
  # Unless the server really went, the check below would prove nothing.
  xvfb_state=$(ps -o stat= -p "$X_SESSION_XVFB_PID" 2>/dev/null || true)
  [[ -z $xvfb_state || $xvfb_state == Z* ]] && ok "the X server went while the program ended" ||
    fail "the X server outlived the program: the preload did not end it"
  [[ $code == 0 && ! -s $work/stderr ]] && ok "the X server gone while the program ends: code 0, nothing on stderr" ||
    fail "the X server gone while the program ends: code $code, stderr: $(cat "$work/stderr")"
else
  fail "Mutefield with the X server killed at its end showed no window"
fi

# --- the X server gone while a text is typed ---------------------------------
# Qt's own ending, which the Wayland checks below hold the compositor's loss
# to: code 1 and Qt's words for it. Whether Qt's event reader or an Xlib call
# meets the loss first decides which words; both begin the same.
x_session_stop
x_session_start || exit 1
work=$X_SESSION_DIR
start "$mutefield"
if wid=$(window_of "$app_pid" Form1); then
  xdotool windowfocus --sync "$wid"
  xdotool type --delay 15 's3cret'
  kill -9 "$X_SESSION_XVFB_PID"
  finish 2>/dev/null
  [[ $code == 1 && $(head -n1 "$work/stderr") == "The X11 connection broke"* ]] &&
    ! grep -q s3cret "$work/stderr" && ok "the X server gone while a text is typed: code 1, Qt's words" ||
    fail "the X server gone while a text is typed: code $code, stderr: $(cat "$work/stderr")"
else
  fail "Mutefield showed no window for the X server to go under"
fi
x_session_stop

# === on Wayland ==============================================================
# The compositor places its windows itself (xdg-shell lets a client choose
# none), so the window's place is sway's; its size, title and focus are
# Mutefield's.
wayland_session_start || exit 1
work=$WAYLAND_SESSION_DIR/client

# Qt 6.4 warns of the keyboard leaving a window it has just destroyed, which
# sway announces after the window went: noise of theirs, not the program's.
program_stderr() { grep -v '^qt.qpa.wayland: Ignoring unexpected wl_keyboard.leave event' "$work/stderr" || true; }

# wl_window COMMAND...: starts it and sets wl_id, wl_size, wl_focused, wl_shell.
wl_window() {
  start "$@"
  read -r wl_id wl_size wl_focused wl_shell < <(wayland_session_window "$app_pid" Form1) || wl_id=""
}
# The only keyboard of the headless desktop is the one each wtype brings and
# takes away, and with it Qt's window loses the keyboard focus and shows its
# field unfocused; a key that changes nothing first puts it in that state.
wl_screen_states() { for _ in $(seq 12); do wayland_session_screen_hash; sleep 0.1; done | sort -u; }
wl_screen_before() { wayland_session_key Shift_L; wl_screen_states; }

wl_window "$mutefield"
if [[ -z $wl_id ]]; then
  fail "Mutefield showed no window on Wayland: $(cat "$work/stderr")"
else
  [[ "$wl_shell $wl_size $wl_focused" == "xdg_shell 696x480 true" ]] &&
    ok "on Wayland: a native window titled Form1, inside 696x480, with the focus" ||
    fail "on Wayland: window '$wl_shell' $wl_size, focused: $wl_focused"
  wl_screen_before >"$work/before"
  wayland_session_type 's3cret'
  wayland_session_key Tab
  wayland_session_type 'more'
  wayland_session_key BackSpace ctrl+a ctrl+c ctrl+Insert ctrl+x
  wl_screen_states >"$work/after"
  [[ -z $(comm -13 "$work/before" "$work/after") ]] &&
    ok "on Wayland: typing, selecting and cutting change nothing on the screen" ||
    fail "on Wayland: the screen changed"
  wayland_session_close "$wl_id"
  finish
  [[ $code == 0 ]] && ok "on Wayland: the compositor's close request ends Mutefield with code 0" ||
    fail "on Wayland: Mutefield ended with code $code"
  # As on X11: a sanitized build's leak check has its say there too.
  [[ $(program_stderr) != *s3cret* && $(program_stderr) != *more* && $(program_stderr) != *"is not applied"* ]] &&
    ok "on Wayland: nothing typed reached stderr, no protection refused" ||
    fail "on Wayland: stderr: $(program_stderr)"
fi

# The same keys into the echoing field: they do arrive.
wl_window "$echo_probe"
if [[ -n $wl_id ]]; then
  wl_screen_before >"$work/probe_before"
  wayland_session_type 'ab'
  wayland_session_key Tab
  wayland_session_type 'cd'
  wl_screen_states >"$work/probe_after"
  [[ -n $(comm -13 "$work/probe_before" "$work/probe_after") ]] && ok "on Wayland, with echo: typing shows" ||
    fail "on Wayland, with echo: typing changed nothing: the keys do not reach the field"
  wayland_session_close "$wl_id"
  finish
else
  fail "the echo probe showed no window on Wayland"
fi

# --- the keys seen by another X11 client of the desktop ------------------------
# xinput, as an unprivileged client of XWayland, listens to every key event
# the X server has while a text is typed into Mutefield: as a Wayland client
# (what Mutefield is on this desktop) and forced onto XWayland.
# keys_heard PLATFORM: the key presses xinput heard, in heard_PLATFORM. Not
# in a subshell, so that the clean-up knows what it started.
keys_heard() {
  setpriv --reuid=65534 --regid=65534 --clear-groups env -i DISPLAY="$DISPLAY" \
    xinput test-xi2 --root >"$work/heard.$1" 2>&1 &
  listener_pid=$!
  sleep 0.5
  start env QT_QPA_PLATFORM="$1" "$mutefield"
  read -r wl_id _ < <(wayland_session_window "$app_pid" Form1) || wl_id=""
  if [[ -n $wl_id ]]; then
    wayland_session_type 's3cret'
    sleep 0.3
    wayland_session_close "$wl_id"
  else
    kill "$app_pid" 2>/dev/null || true
  fi
  finish
  kill "$listener_pid" 2>/dev/null || true
  wait "$listener_pid" 2>/dev/null || true
  listener_pid=""
  declare -g "heard_$1=$(grep -cE '^EVENT type (2|13) ' "$work/heard.$1" || true)"
}
keys_heard wayland
keys_heard xcb
((heard_wayland == 0)) && ok "on Wayland: another X11 client heard none of the keys" ||
  fail "on Wayland: another X11 client heard $heard_wayland key presses"
# Unless the listener hears an X11 Mutefield, its silence above proves nothing.
((heard_xcb > 0)) && ok "forced onto XWayland: the same client heard $heard_xcb key presses" ||
  fail "forced onto XWayland: the listener heard nothing: it cannot tell"

# --- the compositor gone ---------------------------------------------------
# While the program ends, that is no error (code 0, nothing said); while a
# text is typed, Qt's own ending, as on X11 above.
wl_window env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
  LD_PRELOAD="$compositor_gone_at_close" KILL_COMPOSITOR_PID="$WAYLAND_SESSION_SWAY_PID" "$mutefield"
if [[ -n $wl_id ]]; then
  wayland_session_type 's3cret'
  wayland_session_close "$wl_id"
  finish 2>/dev/null
  sway_state=$(ps -o stat= -p "$WAYLAND_SESSION_SWAY_PID" 2>/dev/null || true)
  [[ -z $sway_state || $sway_state == Z* ]] ||
    fail "the compositor outlived the program: the preload did not end it"
  [[ $code == 0 && -z $(program_stderr) ]] && ok "the compositor gone while the program ends: code 0, nothing on stderr" ||
    fail "the compositor gone while the program ends: code $code, stderr: $(cat "$work/stderr")"
else
  fail "Mutefield with the compositor killed at its end showed no window"
fi
wayland_session_stop

wayland_session_start || exit 1
work=$WAYLAND_SESSION_DIR/client
wl_window "$mutefield"
if [[ -n $wl_id ]]; then
  wayland_session_type 's3cret'
  kill -9 "$WAYLAND_SESSION_SWAY_PID"
  finish 2>/dev/null
  # Qt's event reader and its main thread may both meet the loss before the
  # process ends, and then both say it.
  said="The Wayland connection broke. Did the Wayland compositor die?"
  [[ $code == 1 && -n $(program_stderr) && -z $(program_stderr | grep -vxF "$said") ]] &&
    ok "the compositor gone while a text is typed: code 1, Qt's line" ||
    fail "the compositor gone while a text is typed: code $code, stderr: $(cat "$work/stderr")"
else
  fail "Mutefield showed no window for the compositor to go under"
fi
wayland_session_stop

finish "end to end"
