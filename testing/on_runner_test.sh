#!/usr/bin/env bash
# scripts/lib/on-runner with TMPDIR set, and not written canonically: with a
# trailing slash (TMPDIR=/tmp/, as some systems set it), a doubled one, and
# a symbolic link to /tmp. Each time the command must see its overlay by its
# canonical path, the runner's Wine server must start (Wine 10's aborted
# whenever TMPDIR was set), and once the command
# has ended, on-runner must have ended the server it left running (the
# clean-up finds the run's processes by their root) and removed the overlay.
#
#   testing/on_runner_test.sh [RUNNER]
#
# RUNNER defaults to the runner the tests run on (WINE_SESSION_RUNNER, which
# on-runner sets). Exits 77 (skipped) without root, a runner or its cache.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=lib.sh
source "$root/testing/lib.sh"

runner=${1:-${WINE_SESSION_RUNNER:-}}
[ -n "$runner" ] || { echo "skipped: not on a runner; run it as testing/on_runner_test.sh wine10"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "skipped: on-runner needs root"; exit 77; }
"$root/scripts/windows-runner" "$runner" --check >/dev/null 2>&1 ||
  { echo "skipped: no $runner runner (scripts/windows-runner $runner makes it)"; exit 77; }

work=$(mktemp -d /tmp/on-runner-test.XXXXXX)
servers=()
# A server that outlived a failed clean-up is this test's to end.
end_servers() {
  local pid
  for pid in "${servers[@]}"; do kill -s KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap end_servers EXIT
ln -s /tmp "$work/link-to-tmp"

# What runs on the runner: says where the overlay is, starts a persistent
# Wine server there (it outlives the command) and names each Wine server
# whose root is the overlay (compared by inode, without a process for each
# of the machine's processes).
inside='
scratch=${WINE_SESSION_SERVER%/bin/wineserver}
echo "scratch $scratch"
mkdir -p "$1" && WINEPREFIX=$1 "$WINE_SESSION_SERVER" -p
for proc in /proc/[0-9]*; do
  [ "$proc/root" -ef "$scratch/merged" ] && read -r name <"$proc/comm" 2>/dev/null || continue
  case $name in wineserver*) echo "server-pid ${proc#/proc/}" ;; esac
done'

# Whether process PID has ended: a server just killed may still be a zombie
# for its parent for a moment.
gone() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)
  [ -z "$state" ] || [ "$state" = Z ]
}

k=0
for tmpdir in /tmp /tmp/ /tmp// "$work/link-to-tmp"; do
  k=$((k + 1))
  output=$(TMPDIR=$tmpdir "$root/scripts/lib/on-runner" "$runner" bash -c "$inside" inside "$work/prefix-$k" 2>&1)
  status=$?
  scratch=$(sed -n 's/^scratch //p' <<<"$output")
  pid=$(sed -n 's/^server-pid //p' <<<"$output" | head -n 1)
  [ -n "$pid" ] && servers+=("$pid")
  what="TMPDIR=$tmpdir"
  if [ "$status" -ne 0 ] || [ -z "$scratch" ]; then
    fail "$what: on-runner failed ($status):"; printf '%s\n' "$output" >&2
    continue
  fi
  check "$what: the overlay's path $scratch is canonical" [ "$scratch" = "$(realpath -m "$scratch")" ]
  if [ -n "$pid" ]; then ok "$what: the runner's Wine server started ($pid)"; else
    fail "$what: no Wine server runs on the runner:"; printf '%s\n' "$output" >&2
  fi
  # The clean-up ends it before on-runner returns.
  [ -z "$pid" ] || check "$what: the Wine server left running is ended" gone "$pid"
  check "$what: the overlay is removed" [ ! -e "$scratch" ]
done

finish "on-runner $runner"
