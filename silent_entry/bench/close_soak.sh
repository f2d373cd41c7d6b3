#!/usr/bin/env bash
# Starts, types into and closes Mutefield again and again under a window
# manager (openbox) on a private Xvfb display, with every processor kept busy
# beside it, and counts the runs that end with exit code 0 and an empty
# standard error. The close takes turns between the three ways a close
# request comes: Alt+F4 through the window manager, a _NET_CLOSE_WINDOW
# request to the window manager (a task bar's), and WM_DELETE_WINDOW sent to
# the window directly. Counts only; nothing is timed.
#   silent_entry/bench/close_soak.sh MUTEFIELD SEND_CLOSE [CYCLES]   (default 200)
# SEND_CLOSE is the build's send_close_request (silent_entry/tests). Exit code
# 1 when any run ended otherwise.
set -euo pipefail

mutefield=$1 send_close=$2 cycles=${3:-200}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
command -v openbox >/dev/null || { echo "close_soak: openbox not found (run scripts/setup)" >&2; exit 1; }

# shellcheck source=../../scripts/lib/x-session.sh
source "$root/scripts/lib/x-session.sh"
app_pid="" wm_pid="" load_pids=()
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null || true
  x_session_stop
}
trap cleanup EXIT
x_session_start || exit 1
work=$X_SESSION_DIR

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep 'window id' >/dev/null && break
  kill -0 "$wm_pid" 2>/dev/null || { echo "close_soak: openbox ended: $(cat "$work/openbox.log")" >&2; exit 1; }
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep 'window id' >/dev/null || { echo "close_soak: openbox did not start" >&2; exit 1; }

for _ in $(seq "$(nproc)"); do
  yes >/dev/null &
  load_pids+=($!)
done

closes=(alt+F4 _NET_CLOSE_WINDOW WM_DELETE_WINDOW)
clean=0
declare -A outcome=()
started=$SECONDS
for cycle in $(seq "$cycles"); do
  "$mutefield" 2>"$work/stderr" &
  app_pid=$!
  code=""
  if wid=$(x_session_window "$app_pid" Form1 20); then
    xdotool windowactivate --sync "$wid" 2>/dev/null || true
    xdotool type --delay 5 "s3cret$cycle"
    how=${closes[$((cycle % 3))]}
    case $how in
      alt+F4) xdotool key alt+F4 ;;
      _NET_CLOSE_WINDOW) "$send_close" --net "$wid" ;;
      WM_DELETE_WINDOW) "$send_close" "$wid" ;;
    esac
    for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$app_pid" 2>/dev/null; then
      kill "$app_pid"
      code="hung after $how"
    fi
  else
    how=none
    code="no window"
  fi
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [[ -z $code ]] && code="exit $status after $how"
  if [[ $code == "exit 0 after $how" && ! -s $work/stderr ]]; then
    clean=$((clean + 1))
  else
    key="$code, $(wc -c <"$work/stderr") bytes on stderr"
    outcome[$key]=$((${outcome[$key]:-0} + 1))
    echo "cycle $cycle: $key: $(cat "$work/stderr")" >&2
  fi
done

echo "close soak under openbox with $(nproc) busy processes: $cycles cycles in $((SECONDS - started)) s"
echo "  exit code 0 and empty stderr: $clean"
for key in "${!outcome[@]}"; do echo "  ${outcome[$key]}x $key"; done
((clean == cycles))
