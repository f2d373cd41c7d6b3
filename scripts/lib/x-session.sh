# shellcheck shell=bash
# A private X display for tests, benchmarks and screenshots: its own Xvfb on a
# display number the server picks itself, so runs never touch the user's
# screen and can run side by side. Source this file, then:
#
#   x_session_start [--screen WxHxD]  # exports DISPLAY, XDG_RUNTIME_DIR, X_SESSION_DIR;
#                                     # unsets WAYLAND_DISPLAY
#   x_session_window PID TITLE        # prints the id of PID's visible window TITLE
#   ...
#   x_session_stop
#
# Every step is bounded and every failure returns non-zero with a message on
# standard error; a failed start cleans up after itself. X_SESSION_DIR is a
# scratch folder of the session's own, removed by x_session_stop.

_x_session_fail() {
  echo "x-session: $*" >&2
  x_session_stop
  return 1
}

x_session_start() {
  local screen=1024x768x24
  while [ $# -gt 0 ]; do
    case "$1" in
      --screen) screen=$2; shift 2 ;;
      *) echo "x-session: unknown option $1" >&2; return 2 ;;
    esac
  done
  local tool
  for tool in Xvfb timeout xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "x-session: $tool not found (run scripts/setup)" >&2; return 1; }
  done

  X_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/x-session.XXXXXX") || return 1
  export X_SESSION_DIR

  # Xvfb writes the display number to the pipe once it accepts connections,
  # so there is no race with other sessions. -noreset: otherwise the server
  # resets whenever its last client leaves, and a program connecting in that
  # moment is refused.
  local fifo="$X_SESSION_DIR/displayfd"
  mkfifo "$fifo" || { _x_session_fail "cannot make $fifo"; return 1; }
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" \
    >"$X_SESSION_DIR/xvfb.log" 2>&1 &
  X_SESSION_XVFB_PID=$!
  export X_SESSION_XVFB_PID
  local display
  display=$(timeout 20 head -n1 "$fifo") || true
  [ -n "$display" ] || { _x_session_fail "Xvfb did not start: $(cat "$X_SESSION_DIR/xvfb.log")"; return 1; }
  export DISPLAY=":$display"
  # Qt wants a runtime folder of the user's own; the session's scratch is one.
  export XDG_RUNTIME_DIR="$X_SESSION_DIR"
  # Qt prefers a Wayland compositor to the X display: started from a Wayland
  # desktop, the programs would open their windows there.
  unset WAYLAND_DISPLAY
  return 0
}

# x_session_window PID TITLE [SECONDS]: prints the id of the visible window of
# process PID whose title is exactly TITLE, waiting up to SECONDS (default 10).
# Fails at once when the process has ended.
x_session_window() {
  local pid=$1 title=$2 tries=$((${3:-10} * 20)) id
  while [ "$tries" -gt 0 ]; do
    id=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | head -n1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || { echo "x-session: process $pid ended before showing '$title'" >&2; return 1; }
    sleep 0.05
    tries=$((tries - 1))
  done
  echo "x-session: process $pid showed no window '$title' within ${3:-10} s" >&2
  return 1
}

x_session_stop() {
  if [ -n "${X_SESSION_XVFB_PID:-}" ]; then
    kill "$X_SESSION_XVFB_PID" 2>/dev/null || true
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
      kill -0 "$X_SESSION_XVFB_PID" 2>/dev/null || break
      sleep 0.2
    done
    kill -9 "$X_SESSION_XVFB_PID" 2>/dev/null || true
    wait "$X_SESSION_XVFB_PID" 2>/dev/null || true
  fi
  if [ -n "${X_SESSION_DIR:-}" ] && [ -d "$X_SESSION_DIR" ]; then
    rm -rf "$X_SESSION_DIR"
  fi
  unset X_SESSION_DIR X_SESSION_XVFB_PID DISPLAY XDG_RUNTIME_DIR
  return 0
}
