# shellcheck shell=bash
# Start-up of Mutefield against the bare Qt program, timed in pairs whose
# order alternates (ABBA), so that drift in the machine's load hits both
# alike. Source this file, define startup_us PROGRAM (one start, in µs),
# then:
#
#   abba_startups PAIRS MUTEFIELD BARE DIR
#
# which sets abba_mutefield_ms and abba_bare_ms (the medians, in ms) and
# abba_ratio (the median of the pairs' own ratios), keeping the times in DIR.
# The figures are formatted in the C locale: a Wine session runs in one with
# a decimal comma.

_abba_median() {  # the median of the numbers on standard input
  sort -n | LC_ALL=C awk '{a[NR]=$1} END {printf "%.6f", (NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2}'
}

abba_startups() {
  local pairs=$1 mutefield=$2 bare=$3 dir=$4 pair m b
  for pair in $(seq "$pairs"); do
    if ((pair % 2)); then
      m=$(startup_us "$mutefield") && b=$(startup_us "$bare") || return 1
    else
      b=$(startup_us "$bare") && m=$(startup_us "$mutefield") || return 1
    fi
    echo "$m" >>"$dir/mutefield.start"
    echo "$b" >>"$dir/bare.start"
    LC_ALL=C awk -v m="$m" -v b="$b" 'BEGIN { printf "%.6f\n", m / b }' >>"$dir/pair.ratio"
  done
  abba_mutefield_ms=$(_abba_median <"$dir/mutefield.start" | LC_ALL=C awk '{printf "%.1f", $1 / 1000}')
  abba_bare_ms=$(_abba_median <"$dir/bare.start" | LC_ALL=C awk '{printf "%.1f", $1 / 1000}')
  abba_ratio=$(_abba_median <"$dir/pair.ratio" | LC_ALL=C awk '{printf "%.3f", $1}')
}
