#!/usr/bin/env bash
# scripts/package refuses to package what it cannot vouch for, says why, and
# leaves the packages folder as it was: a working tree with uncommitted
# changes, a machine without the tools, and one without the installer's; and
# its own folders beside dist/ do not count as changes. Runs on a throw-away
# clone of the last commit.
#   package_refusals.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../testing/lib.sh"
scratch package-refusals
scratch_clone "$1"
mkdir "$clone/dist"
echo "an earlier release" >"$clone/dist/SHA256SUMS"

# What every refusal leaves: dist/ as it was, and no half-written folder.
dist_as_it_was() {
  if [ "$(ls -A "$clone/dist")" != "SHA256SUMS" ] || [ "$(cat "$clone/dist/SHA256SUMS")" != "an earlier release" ]; then
    echo "dist/ was changed"
    return 1
  elif ls -A "$clone" | grep '^\.dist\.' >/dev/null; then
    echo "a half-written folder was left behind"
    return 1
  fi
}
REFUSAL_LEAVES=dist_as_it_was

# A change that is not committed: the packages would not be the commit's.
echo "// not committed" >>"$clone/CMakeLists.txt"
expect_refusal "uncommitted change" "not committed" "$clone/scripts/package"
git -C "$clone" checkout --quiet -- CMakeLists.txt
echo "scratch" >"$clone/notes.txt"
expect_refusal "untracked file" "not committed" "$clone/scripts/package"
rm "$clone/notes.txt"

# Tools missing: a PATH with only the basic commands, none of the compilers.
basic=(bash env dirname basename realpath mktemp mkdir rm mv cat grep sed sort ls git id)
mkdir "$work/bin"
for tool in "${basic[@]}"; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
expect_refusal "tools missing" "missing: .*cmake.*x86_64-w64-mingw32-g\+\+-posix.*scripts/setup" \
  env PATH="$work/bin" "$clone/scripts/package"

# Only the installer's builder missing: every other tool at hand.
mkdir "$work/no-wixl"
for tool in "${basic[@]}" cmake ninja x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix \
            x86_64-w64-mingw32-objcopy i686-w64-mingw32-objcopy objcopy dpkg dpkg-deb dpkg-shlibdeps gzip \
            sha256sum msibuild faketime; do
  ln -s "$(command -v "$tool")" "$work/no-wixl/$tool"
done
expect_refusal "wixl missing" "missing: wixl\. Run scripts/setup" env PATH="$work/no-wixl" "$clone/scripts/package"
REFUSAL_LEAVES=''

# The folders scripts/package keeps beside dist/ while it replaces it, with
# files in them, leave the tree clean: its stamp stays the commit's, with no
# digest of changes (of the last commit outside the signatures, which may
# be HEAD's parent: the signatures-only commit of docs/releasing.md).
stamp() { /usr/bin/python3 "$clone/packaging/source_tree.py" stamp "$clone" --field commit; }
clean=$(stamp)
mkdir "$clone/.dist.partial.test" "$clone/.dist.old.test"
touch "$clone/.dist.partial.test/VoltampMutefield.msi" "$clone/.dist.old.test/SHA256SUMS"
beside=$(stamp)
if [ "$beside" = "$clean" ] && [[ $clean != *+* ]]; then
  ok "the package folders beside dist/ leave the stamp the commit's (${clean:0:12})"
else
  fail "the package folders beside dist/ make the commit look changed: $clean, then $beside"
fi
rm -rf "$clone/.dist.partial.test" "$clone/.dist.old.test"

finish "package refusals"
