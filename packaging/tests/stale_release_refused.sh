#!/usr/bin/env bash
# The end-to-end tests' unpacking refuses a package of another tree, with one
# line saying how to make it again, and takes the packages of this one: a
# release folder whose source archive carries another stamp, beside the
# real release.
#   stale_release_refused.sh SOURCE_DIR RELEASE_DIR PACKAGE_NAME
set -uo pipefail
source_dir=$1 release=$2 package=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unpack() {  # unpack RELEASE: the fixture's own command on RELEASE/PACKAGE_NAME
  cmake -Dpackage="$1/$package" -Droot="$work/unpacked" -Dsource="$source_dir" -Dpython=/usr/bin/python3 \
        -P "$source_dir/cmake/unpack_shipped.cmake" >"$work/out" 2>&1
}
status=0

# An older tree's release: the same package, a source archive of another commit.
mkdir -p "$work/older/source" "$work/tree"
older=0123456789abcdef0123456789abcdef01234567
printf 'commit %s\ndate 1700000000\n' "$older" >"$work/tree/source-stamp"
echo "older sources" >"$work/tree/README.md"
/usr/bin/python3 "$source_dir/packaging/source_tree.py" tarball "$work/tree" --prefix voltamp-mutefield-0 \
  --output "$work/older/source/voltamp-mutefield-0.tar.gz" || exit 1
cp "$release/$package" "$work/older/"
if unpack "$work/older"; then
  echo "FAIL: a package of commit $older was unpacked for this tree"; status=1
elif grep -q "were made from $older, not from this tree .*scripts/test package" <(tr -s ' \n' ' ' <"$work/out"); then
  echo "ok: refused: $(grep -o "the packages in .*" <(tr -s ' \n' ' ' <"$work/out") | cut -c1-200)"
else
  echo "FAIL: refused without saying why:"; cat "$work/out"; status=1
fi

# A folder with no release in it.
mkdir "$work/bare"
cp "$release/$package" "$work/bare/"
if unpack "$work/bare"; then
  echo "FAIL: a package without its release was unpacked"; status=1
else
  echo "ok: refused: $(grep -o "holds no release.*" <(tr -s ' \n' ' ' <"$work/out") | cut -c1-120)"
fi

# This tree's own release.
if unpack "$release"; then
  echo "ok: the release of this tree is unpacked"
else
  echo "FAIL: the release of this tree was refused:"; cat "$work/out"; status=1
fi
exit $status
