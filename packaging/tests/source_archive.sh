#!/usr/bin/env bash
# The source archive holds what git sees of the checkout, by git's own rules:
# tracked files, and untracked ones that no ignore rule names. A file named
# in .git/info/exclude or in core.excludesFile (a maintainer's private notes,
# a key) stays out, as it stays out of git status; an untracked file that is
# not ignored goes in (the tree is dirty, and its stamp says so). Unpacked,
# the archive lists its own files, and what the packages are built from is
# the same digest as in the checkout. Runs on a throw-away clone.
#   source_archive.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../testing/lib.sh"
source_dir=$1
scratch source-archive
scratch_clone "$source_dir"
tool() { /usr/bin/python3 "$source_dir/packaging/source_tree.py" "$@"; }

echo "private-notes.txt" >>"$clone/.git/info/exclude"
echo "a private note" >"$clone/private-notes.txt"
echo "*.key" >"$work/global-ignore"
git -C "$clone" config core.excludesFile "$work/global-ignore"
echo "not a key to publish" >"$clone/packaging/signing.key"
echo "a new file" >"$clone/new-file.txt"

tool tarball "$clone" --prefix voltamp-mutefield-test --output "$work/sources.tar.gz"
tar -tzf "$work/sources.tar.gz" | sed 's|^voltamp-mutefield-test/||' | grep -v -e '/$' -e '^$' | LC_ALL=C sort \
  >"$work/archived"
in_archive() { grep -qxF -- "$1" "$work/archived"; }
for private in private-notes.txt packaging/signing.key; do
  if in_archive "$private"; then fail "$private, which git ignores, is in the archive"; else ok "$private stays out"; fi
done
check "an untracked file that is not ignored goes in" in_archive new-file.txt
(cd "$clone" && git ls-files --cached --others --exclude-standard | LC_ALL=C sort) >"$work/git-sees"
check "the archive holds what git sees, with its stamp and list" \
  diff <(grep -vxE 'source-stamp|source-files' "$work/archived") "$work/git-sees"
stamp=$(tool stamp "$clone" --field commit)
check "the stamp says the tree differs from the commit" test "${stamp%+*}" != "$stamp"

tar -C "$work" -xzf "$work/sources.tar.gz"
unpacked=$work/voltamp-mutefield-test
echo "dropped into the unpacked tree" >"$unpacked/stray.txt"
check "unpacked, the archive's own list is the sources" \
  diff "$unpacked/source-files" "$work/git-sees"
built_from() {
  /usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import source_tree
print(source_tree.built_from(sys.argv[2]))' "$source_dir/packaging" "$1"
}
check "the checkout and its archive are built from the same" test "$(built_from "$clone")" = "$(built_from "$unpacked")"
finish "source archive"
