#!/usr/bin/env bash
# Prints Mutefield's start-up time, idle processor time, peak memory and
# what a search of its memory finds of a typed text, side by side with a bare
# Qt program showing the same window (bare_noecho.cpp), on a private Xvfb
# display. Figures only; nothing here passes or fails.
#   silent_entry/bench/startup_idle_memory.sh [--runs N] [MUTEFIELD]
# N start-ups of each (default 15), in pairs whose order alternates ABBA.
# MUTEFIELD defaults to the program users get: the one in the Debian package
# in build/dist (made again by scripts/package from the working tree), unpacked as
# dpkg would install it. The bare program and the measuring tools always come
# from the linux build.
set -euo pipefail

runs=15
if [[ ${1:-} == --runs ]]; then runs=$2; shift 2; fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$root/build/linux
[[ -f $build/build.ninja ]] || cmake --preset linux >/dev/null
cmake --build --preset linux --target Mutefield mutefield_bare_noecho time_to_map memory_search \
  send_close_request >/dev/null
shipped_root=""
if [[ -n ${1:-} ]]; then
  mutefield=$(realpath "$1")
else
  "$root/scripts/package" --allow-dirty --out "$root/build/dist" >/dev/null
  deb=$root/build/dist/$(/usr/bin/python3 "$root/packaging/release.py" files "$root/build/dist" --kind deb)
  shipped_root=$(mktemp -d)
  dpkg-deb -x "$deb" "$shipped_root"
  mutefield=$shipped_root/usr/bin/Mutefield
fi
[[ -x $mutefield ]] || { echo "bench: $mutefield is no program" >&2; exit 1; }
bare=$build/silent_entry/mutefield_bare_noecho
time_to_map=$build/silent_entry/bench/time_to_map

# shellcheck source=../../scripts/lib/x-session.sh
source "$root/scripts/lib/x-session.sh"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  x_session_stop
  [[ -z $shipped_root ]] || rm -rf "$shipped_root"
}
trap cleanup EXIT
x_session_start || exit 1
work=$X_SESSION_DIR

# startup_us PROGRAM: one start from exec to the window mapped, in µs.
startup_us() { "$time_to_map" Form1 "$1" || { echo "bench: no start-up time for $1" >&2; exit 1; }; }

declare -A start idle_ticks hwm_kb
# shellcheck source=abba.sh
source "$root/silent_entry/bench/abba.sh"
abba_startups "$runs" "$mutefield" "$bare" "$work" || exit 1
start[mutefield]=$abba_mutefield_ms
start[bare]=$abba_bare_ms
pair_ratio=$abba_ratio

# Idle: both windows up, untouched, for 10 s; processor time from /proc.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
"$mutefield" 2>/dev/null & pids+=($!); m_pid=$!
"$bare" 2>/dev/null & pids+=($!); b_pid=$!
x_session_window "$m_pid" Form1 >/dev/null || { echo "bench: Mutefield showed no window" >&2; exit 1; }
x_session_window "$b_pid" Form1 >/dev/null || { echo "bench: the bare program showed no window" >&2; exit 1; }
sleep 1
m0=$(ticks "$m_pid"); b0=$(ticks "$b_pid")
sleep 10
m1=$(ticks "$m_pid"); b1=$(ticks "$b_pid")
hz=$(getconf CLK_TCK)
idle_ticks[mutefield]=$((m1 - m0))
idle_ticks[bare]=$((b1 - b0))
hwm_kb[mutefield]=$(awk '/VmHWM/ {print $2}' "/proc/$m_pid/status")
hwm_kb[bare]=$(awk '/VmHWM/ {print $2}' "/proc/$b_pid/status")

ratio() { LC_ALL=C awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else printf "n/a" }'; }
printf '%-28s %12s %12s %8s\n' "" Mutefield "bare Qt" ratio
printf '%-28s %12s %12s %8s\n' "start-up, median of $runs (ms)" "${start[mutefield]}" "${start[bare]}" \
  "${pair_ratio}x"
printf '%-28s %12s %12s %8s\n' "idle 10 s (ticks of 1/$hz s)" "${idle_ticks[mutefield]}" "${idle_ticks[bare]}" \
  "$(ratio "${idle_ticks[mutefield]}" "${idle_ticks[bare]}")"
printf '%-28s %12s %12s %8s\n' "peak memory VmHWM (KiB)" "${hwm_kb[mutefield]}" "${hwm_kb[bare]}" \
  "$(ratio "${hwm_kb[mutefield]}" "${hwm_kb[bare]}")"
echo "(start-up: exec until the server maps the window, bench/time_to_map.cpp, ratio the median of the"
echo " pairs' ratios; idle: utime+stime)"
echo "Mutefield: $mutefield"

# The memory search of the end-to-end test, its counts only.
for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
pids=()
x_session_stop
echo
"$root/silent_entry/tests/memory/mutefield_memory.sh" "$mutefield" "$bare" \
  "$build/silent_entry/tests/memory_search" "$build/silent_entry/tests/send_close_request" --report |
  sed -n '/^copies of/,/^started by nobody/p' | grep -v '^ok:' || echo "bench: the memory search did not run" >&2
