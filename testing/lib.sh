# shellcheck shell=bash
# The words every shell test of both programs and of the release is written
# in, as git's tests share test-lib.sh. Source it, run checks, end with
# finish:
#
#   source "$(dirname "${BASH_SOURCE[0]}")/../../testing/lib.sh"
#   expect_refusal "missing key" "key .* is missing" scripts/sign --key missing.pem
#   finish "signing"
#
# A check that fails does not stop the script: the others still run, and
# finish says how many failed.

test_failures=0

# fail MESSAGE: one failed check, said on standard error.
fail() { echo "FAIL: $*" >&2; test_failures=$((test_failures + 1)); }

# ok MESSAGE: one passed check.
ok() { echo "ok: $*"; }

# check NAME COMMAND...: ok when the command succeeds, else fail.
check() {
  local name=$1
  shift
  if "$@"; then ok "$name"; else fail "$name"; fi
}

# expect_refusal [--one-line | --unfolded] NAME PATTERN COMMAND...: the
# command, run with no input, fails, and the last line it writes (standard
# output and error together) matches the extended regular expression
# PATTERN; with --one-line that line is all it writes; with --unfolded the
# pattern is looked for anywhere in the output read as one line (CMake
# folds its messages over lines and adds its own after them). When REFUSAL_LEAVES names a
# function, it is called after a matching refusal and must succeed too
# (what the refusal must leave as it was); what it prints is the reason.
# The output stays in $REFUSAL_OUTPUT for further checks.
REFUSAL_LEAVES=''
REFUSAL_OUTPUT=''
expect_refusal() {
  local one_line=0 unfolded=0
  case "$1" in
    --one-line) one_line=1; shift ;;
    --unfolded) unfolded=1; shift ;;
  esac
  local name=$1 pattern=$2 status=0 said reason
  shift 2
  REFUSAL_OUTPUT=$("$@" 2>&1 </dev/null) || status=$?
  said=$(tail -n 1 <<<"$REFUSAL_OUTPUT")
  [ "$unfolded" -eq 0 ] || said=$(tr -s ' \n' ' ' <<<"$REFUSAL_OUTPUT")
  if [ "$status" -eq 0 ]; then
    fail "$name: $(basename "$1") succeeded"
  elif ! grep -qE -- "$pattern" <<<"$said"; then
    fail "$name: the last line does not say why ('$pattern'):"; printf '%s\n' "$REFUSAL_OUTPUT" >&2
  elif [ "$one_line" -eq 1 ] && [ "$(wc -l <<<"$REFUSAL_OUTPUT")" -ne 1 ]; then
    fail "$name: more than the one line that says why:"; printf '%s\n' "$REFUSAL_OUTPUT" >&2
  elif [ -n "$REFUSAL_LEAVES" ] && ! reason=$("$REFUSAL_LEAVES"); then
    fail "$name: $reason"
  else
    [ "$unfolded" -eq 0 ] || said=$(grep -oE -- "$pattern.*" <<<"$said" | cut -c1-160)
    ok "$name: $said"
  fi
}

# scratch [NAME]: $work, a scratch folder that goes when the script ends.
scratch() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/${1:-test}.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# scratch_clone SOURCE_DIR: $clone, a throw-away clone of SOURCE_DIR's last
# commit in the scratch folder (scratch first).
scratch_clone() {
  clone=$work/clone
  git clone --quiet --no-hardlinks "$1" "$clone"
}

# release_value RELEASE KEY[.KEY...]: one value of the release's
# description (RELEASE/release.json), as packaging/release.py get prints it.
release_value() {
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../packaging/release.py" get "$1" "$2"
}

# finish [WHAT]: the script's end; exits 1 when any check failed.
finish() {
  if [ "$test_failures" -ne 0 ]; then
    echo "${1:+$1: }$test_failures check(s) failed" >&2
    exit 1
  fi
  exit 0
}
