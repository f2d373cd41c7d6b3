#!/usr/bin/env bash
# Prints the figures of Mutefield.exe as Windows users get it, under Wine on
# a private display, side by side with a bare static Qt program showing the
# same window (bare_noecho.cpp), built with the same Qt, flags and stripping
# but linked the ordinary way (Qt's own start-up, its probe of the graphics
# adapters and every DLL at start included), and with the same window written
# straight against Win32 (win32_password_window.cpp, the floor): the size of
# each program, the start-up to the window being mapped, the peak memory and
# the processor time while idle. Figures only; nothing here passes or fails.
#   silent_entry/bench/windows_startup_memory.sh [--arch x86] [--pairs N]
# N pairs of start-ups (default 10) of Mutefield against each of the other
# two, in ABBA order; each start-up ratio is the median of the pairs' own
# ratios. Mutefield.exe comes from the zip in build/dist (made again by
# scripts/package from the working tree); the other two from the
# release-windows build, the timer from the linux build. --arch x86 measures
# the 32-bit programs (the x86 zip, the release-windows-x86 build), started
# by the 32-bit loader; run it on the runner that has one:
#   scripts/lib/on-runner wine8-x86 silent_entry/bench/windows_startup_memory.sh --arch x86
set -euo pipefail

pairs=10
arch=x86_64
release=release-windows
while [ $# -gt 0 ]; do
  case "$1" in
    --pairs) pairs=$2; shift 2 ;;
    --arch) arch=$2; shift 2 ;;
    *) echo "usage: windows_startup_memory.sh [--arch x86] [--pairs N]" >&2; exit 2 ;;
  esac
done
[ "$arch" = x86 ] && release=release-windows-x86
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# Made again from the working tree (an incremental build): a zip left from
# an older tree would be measured against a yardstick of this one.
"$root/scripts/package" --allow-dirty --out "$root/build/dist" >/dev/null
zip=$root/build/dist/$(/usr/bin/python3 "$root/packaging/release.py" files "$root/build/dist" --kind zip \
  --program Mutefield --architecture "$arch")
cmake --build "$root/build/$release" --target mutefield_bare_noecho mutefield_win32_floor >/dev/null
[[ -f $root/build/linux/build.ninja ]] || cmake --preset linux >/dev/null
cmake --build --preset linux --target time_to_map >/dev/null
time_to_map=$root/build/linux/silent_entry/bench/time_to_map
bare=$root/build/$release/silent_entry/mutefield_bare_noecho.exe
floor=$root/build/$release/silent_entry/mutefield_win32_floor.exe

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
# A 32-bit program's own process (its ticks and memory) is the 32-bit loader's.
[ "$arch" = x86 ] && WINE=$root/scripts/lib/wine32

# startup_us PROGRAM: one start from exec to the window mapped, in µs.
startup_us() {
  "$time_to_map" Form1 "$WINE" "$1" 2>/dev/null || { echo "bench: no start-up time for $1" >&2; exit 1; }
}

# The first start of each loads Wine's own libraries into the page cache.
startup_us "$mutefield" >/dev/null
startup_us "$bare" >/dev/null
startup_us "$floor" >/dev/null
# shellcheck source=abba.sh
source "$root/silent_entry/bench/abba.sh"
mkdir "$work/bare" "$work/floor"
abba_startups "$pairs" "$mutefield" "$bare" "$work/bare" || exit 1
m_start=$abba_mutefield_ms
b_start=$abba_bare_ms
pair_ratio=$abba_ratio
abba_startups "$pairs" "$mutefield" "$floor" "$work/floor" || exit 1
m_start_floor=$abba_mutefield_ms
f_start=$abba_bare_ms
floor_ratio=$abba_ratio

# Idle: both windows up, untouched, for 10 s; processor time and peak memory
# of each Wine process from /proc (the Windows process is the Wine process).
# Under Wine the GUI thread of any Qt program, the bare one too, takes a few
# ticks per 10 s, focused or not; a plain Win32 window takes none.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
"$WINE" "$mutefield" >/dev/null 2>&1 & pids+=($!); m_pid=$!
"$WINE" "$bare" >/dev/null 2>&1 & pids+=($!); b_pid=$!
"$WINE" "$floor" >/dev/null 2>&1 & pids+=($!); f_pid=$!
for _ in $(seq 200); do
  (($(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | wc -l) >= 3)) && break
  sleep 0.1
done
sleep 2
m0=$(ticks "$m_pid"); b0=$(ticks "$b_pid"); f0=$(ticks "$f_pid")
sleep 10
m1=$(ticks "$m_pid"); b1=$(ticks "$b_pid"); f1=$(ticks "$f_pid")
hz=$(getconf CLK_TCK)
hwm() { awk '/VmHWM/ {print $2}' "/proc/$1/status"; }
m_hwm=$(hwm "$m_pid"); b_hwm=$(hwm "$b_pid"); f_hwm=$(hwm "$f_pid")
m_size=$(stat -c %s "$mutefield")
b_size=$(stat -c %s "$bare")
f_size=$(stat -c %s "$floor")

ratio() { LC_ALL=C awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3fx", a / b; else printf "n/a" }'; }
row() { printf '%-32s %10s %10s %9s %10s %9s  %s\n' "$@"; }
row "" Mutefield "bare Qt" ratio "Win32" ratio "goal"
row "program size (bytes)" "$m_size" "$b_size" "$(ratio "$m_size" "$b_size")" "$f_size" "" \
  "Mutefield <= 8388608 (8 MiB; stretch 6 MB)"
# Each comparison has its own pairs, so Mutefield has a median in each.
row "start-up to mapped, median (ms)" "$m_start" "$b_start" "${pair_ratio}x" "" "" \
  "<= 0.5x bare Qt, stretch 0.4x ($pairs ABBA pairs)"
row "  against the Win32 window" "$m_start_floor" "" "" "$f_start" "${floor_ratio}x" "($pairs ABBA pairs)"
row "peak memory VmHWM (KiB)" "$m_hwm" "$b_hwm" "$(ratio "$m_hwm" "$b_hwm")" "$f_hwm" "$(ratio "$m_hwm" "$f_hwm")" \
  "<= 1.0x bare Qt"
row "idle 10 s (ticks of 1/$hz s)" "$((m1 - m0))" "$((b1 - b0))" "" "$((f1 - f0))" "" ""
echo "Mutefield: $zip"
echo "bare Qt:   $bare"
echo "Win32:     $floor"
