#!/usr/bin/env bash
# Prints the figures of Mutefield.exe as Windows users get it, under Wine on
# a private display, side by side with a bare static Qt program showing the
# same window (bare_noecho.cpp) built with the same Qt, flags and stripping:
# the size of each program, the start-up to the window being mapped, the
# peak memory and the processor time while idle. Figures only; nothing here
# passes or fails.
#   silent_entry/bench/windows_startup_memory.sh [--pairs N]
# N pairs of start-ups (default 10), in ABBA order; the start-up ratio is
# the median of the pairs' own ratios. Mutefield.exe comes from the zip in
# build/dist (made by scripts/package when it is missing); the bare program
# from the release-windows build, the timer from the linux build.
set -euo pipefail

pairs=10
if [[ ${1:-} == --pairs ]]; then pairs=$2; shift 2; fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
version=$(sed -n 's/^project(voltamp_and_mutefield VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
zip=$root/build/dist/Mutefield-${version}-windows-x86_64.zip
[[ -f $zip ]] || "$root/scripts/package" --allow-dirty --out "$root/build/dist"
cmake --build "$root/build/release-windows" --target mutefield_bare_noecho >/dev/null
[[ -f $root/build/linux/build.ninja ]] || cmake --preset linux >/dev/null
cmake --build --preset linux --target time_to_map >/dev/null
time_to_map=$root/build/linux/silent_entry/bench/time_to_map
bare=$root/build/release-windows/silent_entry/mutefield_bare_noecho.exe

# shellcheck source=../../scripts/lib/wine-session.sh
source "$root/scripts/lib/wine-session.sh"
pids=()
unpacked=$(mktemp -d)
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wine_session_stop
  rm -rf "$unpacked"
}
trap cleanup EXIT
(cd "$unpacked" && python3 -m zipfile -e "$zip" .)
mutefield=$unpacked/Mutefield.exe
wine_session_start || exit 1
work=$WINE_SESSION_DIR

# startup_us PROGRAM: one start from exec to the window mapped, in µs.
startup_us() {
  "$time_to_map" Form1 "$WINE" "$1" 2>/dev/null || { echo "bench: no start-up time for $1" >&2; exit 1; }
}

# The first start of each loads Wine's own libraries into the page cache.
startup_us "$mutefield" >/dev/null
startup_us "$bare" >/dev/null
# shellcheck source=abba.sh
source "$root/silent_entry/bench/abba.sh"
abba_startups "$pairs" "$mutefield" "$bare" "$work" || exit 1
m_start=$abba_mutefield_ms
b_start=$abba_bare_ms
pair_ratio=$abba_ratio

# Idle: both windows up, untouched, for 10 s; processor time and peak memory
# of each Wine process from /proc (the Windows process is the Wine process).
# Under Wine the GUI thread of any Qt program, the bare one too, takes a few
# ticks per 10 s, focused or not; a plain Win32 window takes none.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
"$WINE" "$mutefield" >/dev/null 2>&1 & pids+=($!); m_pid=$!
"$WINE" "$bare" >/dev/null 2>&1 & pids+=($!); b_pid=$!
for _ in $(seq 200); do
  (($(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | wc -l) >= 2)) && break
  sleep 0.1
done
sleep 2
m0=$(ticks "$m_pid"); b0=$(ticks "$b_pid")
sleep 10
m1=$(ticks "$m_pid"); b1=$(ticks "$b_pid")
hz=$(getconf CLK_TCK)
m_hwm=$(awk '/VmHWM/ {print $2}' "/proc/$m_pid/status")
b_hwm=$(awk '/VmHWM/ {print $2}' "/proc/$b_pid/status")
m_size=$(stat -c %s "$mutefield")
b_size=$(stat -c %s "$bare")

ratio() { LC_ALL=C awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3fx", a / b; else printf "n/a" }'; }
printf '%-34s %12s %12s %9s  %s\n' "" Mutefield "bare Qt" ratio goal
printf '%-34s %12s %12s %9s  %s\n' "program size (bytes)" "$m_size" "$b_size" "$(ratio "$m_size" "$b_size")" \
  "<= 1.10x; Mutefield <= 10 MB (stretch 6 MB)"
printf '%-34s %12s %12s %9s  %s\n' "start-up to mapped, median (ms)" "$m_start" "$b_start" "${pair_ratio}x" \
  "<= 1.05x (median of $pairs ABBA pairs' ratios)"
printf '%-34s %12s %12s %9s  %s\n' "peak memory VmHWM (KiB)" "$m_hwm" "$b_hwm" "$(ratio "$m_hwm" "$b_hwm")" "<= 1.05x"
printf '%-34s %12s %12s %9s  %s\n' "idle 10 s (ticks of 1/$hz s)" "$((m1 - m0))" "$((b1 - b0))" "" "0"
echo "Mutefield: $zip"
echo "bare Qt:   $bare"
