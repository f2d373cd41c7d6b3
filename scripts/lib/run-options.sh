# shellcheck shell=bash disable=SC2034
# What the scripts/run-* scripts share: their options and the display check,
# so that each says and exits the same way. Sourced, after `set -euo pipefail`.
#
#   run_options NAME HELP [--pass-on] [FLAG...] -- "$@"
#     NAME      the script's name, for its messages (run-voltamp)
#     HELP      the lines of the script that -h prints (sed's range: 2,20p)
#     --pass-on what follows the options goes to the array `rest` (the
#               program's own arguments); without it an unknown option is
#               refused with exit status 2
#     FLAG      an option of the script's own (--x86): sets the variable of
#               its name (x86) to 1, else 0
#   Sets virtual (1 with --virtual-display [DIR], else 0) and shots (DIR, or
#   a scratch folder).
#
#   run_need_display WHAT   without --virtual-display and without $DISPLAY,
#                           says how to run it on a private display, where
#                           WHAT (e.g. "saves a screenshot") happens, and
#                           exits 2, like any other call the script cannot do
run_options() {
  run_name=$1
  local help=$2 pass_on=0 flag known
  shift 2
  local -a flags=()
  while [ "$1" != -- ]; do
    if [ "$1" = --pass-on ]; then pass_on=1; else flags+=("$1"); fi
    shift
  done
  shift
  for flag in ${flags[@]+"${flags[@]}"}; do declare -g "${flag#--}=0"; done
  virtual=0
  shots=${TMPDIR:-/tmp}/voltamp-mutefield-screenshots
  rest=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --virtual-display)
        virtual=1
        if [ $# -gt 1 ] && [ "${2#-}" = "$2" ]; then shots=$(realpath -m "$2"); shift; fi ;;
      -h|--help) sed -n "$help" "$0"; exit 0 ;;
      *)
        known=0
        for flag in ${flags[@]+"${flags[@]}"}; do
          if [ "$1" = "$flag" ]; then declare -g "${flag#--}=1"; known=1; fi
        done
        if [ "$known" = 0 ]; then
          if [ "$pass_on" = 1 ]; then rest=("$@"); return 0; fi
          echo "$run_name: unknown option $1 (see --help)" >&2
          exit 2
        fi ;;
    esac
    shift
  done
}

run_need_display() {
  [ "$virtual" = 1 ] || [ -n "${DISPLAY:-}" ] && return 0
  echo "$run_name: no display (\$DISPLAY is not set)." >&2
  echo "  'scripts/run ${run_name#run-} --virtual-display [DIR]' starts it on a private Xvfb display" >&2
  echo "  and $1 to DIR (default ${TMPDIR:-/tmp}/voltamp-mutefield-screenshots)." >&2
  exit 2
}
