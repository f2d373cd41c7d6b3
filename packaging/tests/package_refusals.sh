#!/usr/bin/env bash
# scripts/package refuses to package what it cannot vouch for, says why, and
# leaves the packages folder as it was: a working tree with uncommitted
# changes, a machine without the tools, and one without the installer's; and
# its own folders beside dist/ do not count as changes. Runs on a throw-away
# clone of the last commit.
#   package_refusals.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

git clone --quiet --no-hardlinks "$source_dir" "$work/clone"
clone=$work/clone
mkdir "$clone/dist"
echo "an earlier release" >"$clone/dist/SHA256SUMS"

# expect_refusal NAME PATTERN COMMAND...: the command fails, its message
# matches PATTERN, and dist/ holds exactly what it held before.
expect_refusal() {
  local name=$1 pattern=$2 status=0
  shift 2
  "$@" >"$work/out" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    fail "$name: scripts/package succeeded"
  elif ! grep -qE "$pattern" "$work/out"; then
    fail "$name: the message does not say why:"; cat "$work/out" >&2
  elif [ "$(ls -A "$clone/dist")" != "SHA256SUMS" ] || [ "$(cat "$clone/dist/SHA256SUMS")" != "an earlier release" ]; then
    fail "$name: dist/ was changed"
  elif ls -A "$clone" | grep '^\.dist\.' >/dev/null; then
    fail "$name: a half-written folder was left behind"
  else
    echo "ok: $name"
  fi
}

# A change that is not committed: the packages would not be the commit's.
echo "// not committed" >>"$clone/CMakeLists.txt"
expect_refusal "uncommitted change" "not committed" "$clone/scripts/package"
git -C "$clone" checkout --quiet -- CMakeLists.txt
echo "scratch" >"$clone/notes.txt"
expect_refusal "untracked file" "not committed" "$clone/scripts/package"
rm "$clone/notes.txt"

# Tools missing: a PATH with only the basic commands, none of the compilers.
mkdir "$work/bin"
for tool in bash env dirname basename realpath mktemp mkdir rm mv cat grep sed sort ls git id; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
expect_refusal "tools missing" "missing: .*cmake.*x86_64-w64-mingw32-g\+\+-posix.*scripts/setup" \
  env PATH="$work/bin" "$clone/scripts/package"

# Only the installer's builder missing: every other tool at hand.
mkdir "$work/no-wixl"
for tool in bash env dirname basename realpath mktemp mkdir rm mv cat grep sed sort ls git id \
            cmake ninja x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix x86_64-w64-mingw32-objcopy \
            i686-w64-mingw32-objcopy objcopy dpkg dpkg-deb dpkg-shlibdeps gzip sha256sum msibuild faketime; do
  ln -s "$(command -v "$tool")" "$work/no-wixl/$tool"
done
expect_refusal "wixl missing" "missing: wixl\. Run scripts/setup" env PATH="$work/no-wixl" "$clone/scripts/package"

# The folders scripts/package keeps beside dist/ while it replaces it, with
# files in them, leave the commit clean: the release is stamped with the
# commit alone.
mkdir "$clone/.dist.partial.test" "$clone/.dist.old.test"
touch "$clone/.dist.partial.test/VoltampMutefield.msi" "$clone/.dist.old.test/SHA256SUMS"
stamp=$(/usr/bin/python3 "$clone/packaging/source_tree.py" stamp "$clone" --field commit)
if [ "$stamp" = "$(git -C "$clone" rev-parse HEAD)" ]; then
  echo "ok: the package folders beside dist/ leave the stamp the commit's"
else
  fail "the package folders beside dist/ make the commit look changed: $stamp"
fi
rm -rf "$clone/.dist.partial.test" "$clone/.dist.old.test"

[ "$failures" -eq 0 ] || { echo "$failures refusal(s) failed" >&2; exit 1; }
