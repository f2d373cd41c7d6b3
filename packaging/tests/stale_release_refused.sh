#!/usr/bin/env bash
# The end-to-end tests' unpacking refuses a package of another tree, with one
# line saying how to make it again, and takes the packages of this one. What
# counts is what the packages are made of: the programs' sources, the build
# files and the packaging. A tree that differs from the packages' in a test
# or a doc still has them as its own.
#   stale_release_refused.sh SOURCE_DIR RELEASE_DIR PACKAGE_NAME
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../testing/lib.sh"
source_dir=$1 release=$2 package=$3
scratch stale-release
unpack() {  # unpack RELEASE [TREE]: the fixture's own command on RELEASE/PACKAGE_NAME
  cmake -Dpackage="$1/$package" -Droot="$work/unpacked" -Dsource="${2:-$source_dir}" -Dpython=/usr/bin/python3 \
        -P "$source_dir/cmake/unpack_shipped.cmake"
}
quietly() { "$@" >"$work/out" 2>&1 || { cat "$work/out" >&2; return 1; }; }

# A release of other sources: the same package, a description that says it
# was built from something else.
mkdir "$work/older"
cp "$release/$package" "$work/older/"
/usr/bin/python3 -c 'import json, sys
description = json.load(open(sys.argv[1]))
description["source"]["built_from"] = "0" * 64
json.dump(description, open(sys.argv[2], "w"))' "$release/release.json" "$work/older/release.json"
expect_refusal --unfolded "a package of other sources" \
  "were made from other sources than this tree's .* make them again with scripts/test package" unpack "$work/older"

# A folder with no release in it.
mkdir "$work/bare"
cp "$release/$package" "$work/bare/"
expect_refusal --unfolded "a package without its release" "holds no release" unpack "$work/bare"

# This tree's own release, and the same sources as the release publishes
# them (its source archive, unpacked: its own list of files, no git).
check "the release of this tree is unpacked" quietly unpack "$release"
archive=$(/usr/bin/python3 "$source_dir/packaging/release.py" files "$release" --kind source)
tar -C "$work" -xzf "$release/$archive"
tree=$(echo "$work"/voltamp-mutefield-*/)
check "the release is that of its own source archive" quietly unpack "$release" "$tree"

# Edited where the packages are not made from: still this tree's packages.
for file in docs/testing.md packaging/tests/msi_e2e.py silent_entry/tests/CMakeLists.txt; do
  echo "# an edit" >>"$tree/$file"
  check "an edit of $file leaves the packages this tree's" quietly unpack "$release" "$tree"
done
# Edited where they are made from: refused.
for file in current_calculator/app/CMakeLists.txt packaging/windows/installer.wxs cmake/shipping.cmake; do
  cp "$tree/$file" "$work/kept"
  echo "# an edit" >>"$tree/$file"
  expect_refusal --unfolded "an edit of $file" "were made from other sources than this tree's" \
    unpack "$release" "$tree"
  cp "$work/kept" "$tree/$file"
done
finish "another tree's packages"
