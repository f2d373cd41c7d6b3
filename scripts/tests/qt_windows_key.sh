#!/usr/bin/env bash
# The Qt for Windows cache key is made of what builds the Qt, by content: a
# copy of the scripts in another folder has the same key, and an edit of any
# input (the build step, a patch, the third-party record's code, an option,
# a toolchain file) gives another, so that the cache never hands out a Qt
# built otherwise. Comments in the build step are no input.
#   qt_windows_key.sh SOURCE_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../testing/lib.sh"
source_dir=$1
scratch qt-key
inputs=(scripts/qt-windows scripts/qt-windows-patches scripts/lib/qt_third_party.py cmake/mingw-w64.cmake
        cmake/mingw-w64-x86_64.cmake cmake/mingw-w64-i686.cmake packaging/release.py packaging/identity.json
        packaging/source_tree.py packaging/written_whole.py)
copy() {  # copy DIR: the scripts that make Qt, in DIR
  local input
  for input in "${inputs[@]}"; do
    mkdir -p "$1/$(dirname "$input")"
    cp -r "$source_dir/$input" "$1/$input"
  done
}
key() { "$1/scripts/qt-windows" --arch "${2:-x86_64}" --key; }

copy "$work/tree"
original=$(key "$source_dir") original_x86=$(key "$source_dir" x86)
check "a copy in another folder has the same key" test "$(key "$work/tree")" = "$original"
check "the two architectures have different keys" test "$original" != "$original_x86"

# edit NAME FILE SED-SCRIPT [same]: the key after the edit differs (or, with
# "same", does not); the file is restored after.
edit() {
  local name=$1 file=$work/tree/$2 script=$3 expected=${4:-other} after
  cp "$file" "$work/kept"
  sed -i "$script" "$file"
  cmp -s "$file" "$work/kept" && { fail "$name: the edit changed nothing in $2"; return; }
  after=$(key "$work/tree")
  if [ "$expected" = same ]; then
    check "$name leaves the key" test "$after" = "$original"
  else
    check "$name changes the key" test -n "$after" -a "$after" != "$original"
  fi
  cp "$work/kept" "$file"
}
edit "a flag of the build step" scripts/qt-windows 's|=/qt/src|=/qt/source|'
edit "a comment in the build step" scripts/qt-windows '/^build_qt() {/a # only a comment' same
edit "a configure option" scripts/qt-windows 's/-DFEATURE_dial=OFF/-DFEATURE_dial=ON/'
edit "the C defines" scripts/qt-windows 's/c_defines="-DPCRE2_DISABLE_JIT"/c_defines="-DPCRE2_DISABLE_JIT -DX"/'
edit "a patch" scripts/qt-windows-patches/01-widget-dump-without-iostreams.patch '$a \ '
edit "the third-party record's code" scripts/lib/qt_third_party.py '$a # edited'
edit "the shared toolchain file" cmake/mingw-w64.cmake '$a # edited'
edit "the architecture's toolchain file" cmake/mingw-w64-x86_64.cmake '$a # edited'
finish "Qt cache key"
