# shellcheck shell=bash
# A private Wayland desktop for tests: sway with its headless back-end and
# software renderer, and XWayland on it for X11 clients. Source this file,
# then:
#
#   wayland_session_start             # exports WAYLAND_DISPLAY, DISPLAY (XWayland's),
#                                     # SWAYSOCK, XDG_RUNTIME_DIR, WAYLAND_SESSION_DIR
#   wayland_session_window PID TITLE  # prints "ID WIDTHxHEIGHT FOCUSED SHELL" of PID's
#                                     # window TITLE
#   wayland_session_type TEXT         # typed into the focused window (wtype)
#   wayland_session_key KEY...        # xdotool's names: ctrl+a BackSpace Tab
#   wayland_session_screen_hash       # a hash of the output's pixels (grim)
#   ...
#   wayland_session_stop
#
# sway refuses to run as root, so it runs as nobody, with no user made for it:
# setpriv gives it nobody's ids and no groups, in a runtime folder of its own
# (mode 0700, nobody's). Its sockets are nobody's too; root's clients (the
# program under test, wtype, grim, swaymsg) reach them all the same, and
# WAYLAND_DISPLAY names the socket by its full path, so they keep a runtime
# folder of their own. XWayland takes X11 clients of nobody and of root.
# sway and everything it starts (XWayland) are one process group, which
# wayland_session_stop ends. Every step is bounded and every failure returns
# non-zero with a message on standard error; a failed start cleans up.

_wayland_session_fail() {
  echo "wayland-session: $*" >&2
  wayland_session_stop
  return 1
}

wayland_session_start() {
  local tool
  for tool in sway Xwayland swaymsg wtype grim setpriv setsid timeout python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "wayland-session: $tool not found (run scripts/setup)" >&2; return 1; }
  done
  WAYLAND_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/wayland-session.XXXXXX") || return 1
  export WAYLAND_SESSION_DIR
  # nobody passes through to its own folders, and reads the configuration.
  chmod 0711 "$WAYLAND_SESSION_DIR"
  local runtime=$WAYLAND_SESSION_DIR/compositor
  mkdir -m 0700 "$runtime" "$WAYLAND_SESSION_DIR/client" &&
    chown nobody:nogroup "$runtime" || { _wayland_session_fail "cannot make $runtime"; return 1; }
  # Windows float, so that they keep the size they ask for; the exec line
  # tells us the sockets once both sway and XWayland are up.
  cat >"$WAYLAND_SESSION_DIR/sway.conf" <<EOF
output HEADLESS-1 resolution 1024x768 position 0 0
xwayland force
for_window [title=".*"] floating enable
exec env >$runtime/environment.partial && mv $runtime/environment.partial $runtime/environment
EOF
  chmod 0644 "$WAYLAND_SESSION_DIR/sway.conf"
  # setsid: a process group of its own (sway's PID), so that its children
  # end with it; with no group to lead, it execs and keeps the PID.
  env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    setsid setpriv --reuid=65534 --regid=65534 --clear-groups \
    sway -c "$WAYLAND_SESSION_DIR/sway.conf" >"$WAYLAND_SESSION_DIR/sway.log" 2>&1 &
  WAYLAND_SESSION_SWAY_PID=$!
  export WAYLAND_SESSION_SWAY_PID
  local tries=400
  until [ -s "$runtime/environment" ]; do
    kill -0 "$WAYLAND_SESSION_SWAY_PID" 2>/dev/null ||
      { _wayland_session_fail "sway ended: $(cat "$WAYLAND_SESSION_DIR/sway.log")"; return 1; }
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { _wayland_session_fail "sway did not start within 20 s"; return 1; }
    sleep 0.05
  done
  local value
  value() { sed -n "s/^$1=//p" "$runtime/environment"; }
  export WAYLAND_DISPLAY="$runtime/$(value WAYLAND_DISPLAY)" SWAYSOCK=$(value SWAYSOCK) DISPLAY=$(value DISPLAY)
  export XDG_RUNTIME_DIR="$WAYLAND_SESSION_DIR/client"
  unset -f value
  [ -n "$DISPLAY" ] && [ -S "$WAYLAND_DISPLAY" ] ||
    { _wayland_session_fail "sway gave no sockets: $(cat "$runtime/environment")"; return 1; }
  WAYLAND_SESSION_X_LOCK=/tmp/.X${DISPLAY#:}-lock
  # XWayland lets in only its own user's clients; root's are let in too, by
  # the server's own rule for a local user.
  setpriv --reuid=65534 --regid=65534 --clear-groups env -i DISPLAY="$DISPLAY" timeout 10 \
    xhost +si:localuser:root >/dev/null 2>"$WAYLAND_SESSION_DIR/xhost.log" ||
    { _wayland_session_fail "XWayland refused root: $(cat "$WAYLAND_SESSION_DIR/xhost.log")"; return 1; }
  return 0
}

# wayland_session_window PID TITLE [SECONDS]: waits up to SECONDS (default
# 10) for a visible window of process PID titled exactly TITLE, as sway's
# tree has it, and prints its id, the size of its inside, whether it has the
# focus (true or false) and how it is shown (xdg_shell, or xwayland for an
# X11 client). Fails at once when the process has ended.
wayland_session_window() {
  local pid=$1 title=$2 tries=$((${3:-10} * 10)) found
  while [ "$tries" -gt 0 ]; do
    found=$(swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
pid, title = int(sys.argv[1]), sys.argv[2]
def nodes(n):
    yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from nodes(c)
for n in nodes(json.load(sys.stdin)):
    if n.get("pid") == pid and n.get("name") == title and n.get("visible"):
        r = n["window_rect"]
        print(n["id"], "%dx%d" % (r["width"], r["height"]), str(n["focused"]).lower(), n["shell"])
        break' "$pid" "$title") || true
    [ -n "$found" ] && { echo "$found"; return 0; }
    kill -0 "$pid" 2>/dev/null || { echo "wayland-session: process $pid ended before showing '$title'" >&2; return 1; }
    sleep 0.1
    tries=$((tries - 1))
  done
  echo "wayland-session: process $pid showed no window '$title' within ${3:-10} s" >&2
  return 1
}

# wayland_session_close ID: the compositor asks window ID to close, as its
# close button would.
wayland_session_close() { swaymsg -q "[con_id=$1] kill"; }

# Each wtype is a keyboard of its own with a keymap of its own; a key sent
# with the keymap is lost while the program takes the keymap in, so the
# keys wait for it.
wayland_session_type() { wtype -s 100 -d 15 -- "$1"; }

# wayland_session_key KEY...: the KEYs pressed in turn, with xdotool's
# names: ctrl+shift+z is z with Control and Shift held.
wayland_session_key() {
  local key part
  local -a args=(-s 100) parts
  for key in "$@"; do
    IFS=+ read -r -a parts <<<"$key"
    for part in "${parts[@]:0:${#parts[@]}-1}"; do args+=(-M "$part"); done
    args+=(-k "${parts[-1]}")
    for part in "${parts[@]:0:${#parts[@]}-1}"; do args+=(-m "$part"); done
  done
  wtype "${args[@]}"
}

wayland_session_screen_hash() { grim -t ppm - | md5sum | cut -d' ' -f1; }

wayland_session_stop() {
  if [ -n "${WAYLAND_SESSION_SWAY_PID:-}" ]; then
    local i
    kill -TERM -- "-$WAYLAND_SESSION_SWAY_PID" 2>/dev/null || true
    for i in 1 2 3 4 5 6 7 8 9 10; do
      kill -0 -- "-$WAYLAND_SESSION_SWAY_PID" 2>/dev/null || break
      sleep 0.2
    done
    # XWayland's starter waits for it with the usual signals blocked.
    kill -KILL -- "-$WAYLAND_SESSION_SWAY_PID" 2>/dev/null || true
    wait "$WAYLAND_SESSION_SWAY_PID" 2>/dev/null || true
    # A sway that was killed leaves XWayland's lock and socket behind; the
    # lock names sway.
    if [ -f "${WAYLAND_SESSION_X_LOCK:-}" ] &&
       [ "$(tr -d ' \0\n' <"$WAYLAND_SESSION_X_LOCK" 2>/dev/null)" = "$WAYLAND_SESSION_SWAY_PID" ]; then
      local number=${WAYLAND_SESSION_X_LOCK#/tmp/.X}
      rm -f "$WAYLAND_SESSION_X_LOCK" "/tmp/.X11-unix/X${number%-lock}"
    fi
  fi
  if [ -n "${WAYLAND_SESSION_DIR:-}" ] && [ -d "$WAYLAND_SESSION_DIR" ]; then
    rm -rf "$WAYLAND_SESSION_DIR"
  fi
  unset WAYLAND_SESSION_DIR WAYLAND_SESSION_SWAY_PID WAYLAND_SESSION_X_LOCK WAYLAND_DISPLAY SWAYSOCK DISPLAY \
    XDG_RUNTIME_DIR
  return 0
}
