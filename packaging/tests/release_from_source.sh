#!/usr/bin/env bash
# What the release publishes rebuilds the release, as a user without our
# git, our checkout or our Qt cache would do it:
#  1. the source archive of the release, unpacked elsewhere, packs the same
#     release byte for byte with scripts/package, with no git to be had;
#  2. "Rebuilding Mutefield.exe with another Qt" (docs/qt-for-windows.md), run word for
#     word from that unpacked archive with a Qt in a folder of its own (a
#     copy of the cached one) and an empty Qt cache, links the shipped
#     Mutefield.exe byte for byte;
#  3. a damaged source stamp, and a Qt prefix without the record of its
#     third-party code, stop the build with one line that says what is
#     missing.
#
#   release_from_source.sh RELEASE_DIR [SIGNATURES_ROOT]
#
# RELEASE_DIR is a release as scripts/package made it (dist/); a signed one
# is rebuilt with the signatures of SIGNATURES_ROOT/<version>/, which a real
# release carries in its source archive (packaging/signatures/<version>/). Prints a
# line for each check; exits non-zero when any fails.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/testing/lib.sh"
release=$(realpath "${1:?usage: release_from_source.sh RELEASE_DIR [SIGNATURES_ROOT]}")

version=$(release_value "$release" version) || exit 1
archive=$release/$(/usr/bin/python3 "$root/packaging/release.py" files "$release" --kind source)
[ -f "$archive" ] || { echo "FAIL: the release describes no source archive that it holds"; exit 1; }
name=$(basename "$archive" .tar.gz)
signed=()
[ ! -f "$release/UNSIGNED-SHA256SUMS" ] || signed=(--signatures "$(realpath -m "${2:?a signed release needs its signatures}")/$version")
qt=$("$root/scripts/qt-windows" --check) || { echo "FAIL: no Qt for Windows in the cache"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/release-from-source.XXXXXX")
trap 'rm -rf "$work"' EXIT
tar -C "$work" -xzf "$archive" || { echo "FAIL: $archive does not unpack"; exit 1; }
tree=$work/$name
[ -d "$tree" ] || { echo "FAIL: $archive does not hold $name/"; exit 1; }

# A git that answers nothing: any use of it by the build is a failure.
mkdir "$work/no-git"
printf '#!/bin/sh\necho "git was called: $*" >&2\nexit 97\n' >"$work/no-git/git"
chmod +x "$work/no-git/git"
without_git=(env -u SOURCE_DATE_EPOCH -u GIT_DIR "PATH=$work/no-git:$PATH")

# --- 1. the release again, from the archive ----------------------------------
echo "release_from_source: packing the release from $(basename "$archive")"
if "${without_git[@]}" "$tree/scripts/package" --build-dir "$work/build" --out "$work/dist" "${signed[@]}" \
     >"$work/package.log" 2>&1; then
  grep -q 'git was called' "$work/package.log" && fail "scripts/package called git: $(grep -m1 'git was called' "$work/package.log")"
  differ=0
  while IFS= read -r file; do
    cmp -s "$release/$file" "$work/dist/$file" || { echo "DIFFERENT: $file"; differ=1; }
  done < <(cd "$release" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  diff <(cd "$release" && find . -type f | LC_ALL=C sort) <(cd "$work/dist" && find . -type f | LC_ALL=C sort) ||
    differ=1
  if [ "$differ" -eq 0 ]; then
    ok "the source archive packs the same release, every file alike ($(cd "$release" && find . -type f | wc -l) files)"
  else
    fail "the release packed from the source archive differs from this one"
  fi
else
  tail -20 "$work/package.log"
  fail "scripts/package failed in the unpacked source archive"
fi
rm -rf "$work/build" "$work/dist"

# --- 2. the relinking recipe, word for word ----------------------------
# The indented command lines of the page's section, run in a folder with
# the release's source/ files, with the Qt it names in a folder of its own:
# our Qt copied there stands in for the Qt build (its own build is the same
# step, scripts/qt-windows --build-from).
recipe_page=docs/qt-for-windows.md
recipe=$(awk '
  /^#+ Rebuilding Mutefield\.exe with another Qt/ { inside = 1; next }
  inside && /^#/ { exit }
  inside && /^    [^ #]/ { sub(/^    /, ""); print }' "$tree/$recipe_page")
grep -q -- '--build-from' <<<"$recipe" || fail "the recipe of $recipe_page does not build a Qt with scripts/qt-windows --build-from"
grep -q -- '-DQT_WINDOWS_PREFIX=' <<<"$recipe" || fail "the recipe of $recipe_page does not build Mutefield with a Qt of its own"
user=$work/user
mkdir "$user" "$work/empty-cache"
ln -s "$release"/source/* "$user/"
script=$work/recipe.sh
{
  echo "set -euo pipefail"
  echo "cd '$user'"
  while IFS= read -r line; do
    case "$line" in
      *--build-from*) echo "cp -a '$qt' /path/to/your/qt  # in place of: $line" ;;
      *) printf '%s\n' "$line" ;;
    esac
  done <<<"$recipe"
} | sed "s|/path/to/your/qt|$work/your-qt|g" >"$script"
echo "release_from_source: the recipe of $recipe_page, as run:"
sed -n '3,$s/^/  /p' "$script"
if "${without_git[@]}" QT_WINDOWS_CACHE="$work/empty-cache" bash "$script" >"$work/recipe.log" 2>&1; then
  relinked=$user/$name/build/release-windows/silent_entry/Mutefield.exe
  # Of a signed release, the program as it was signed: its record names it.
  zip=$(/usr/bin/python3 "$root/packaging/release.py" files "$release" --kind zip --program Mutefield \
        --architecture x86_64)
  if [ -f "$release/UNSIGNED-SHA256SUMS" ]; then
    shipped_sum=$(awk -v name="$zip/Mutefield.exe" '$2 == name { print $1 }' "$release/UNSIGNED-SHA256SUMS")
  else
    shipped_sum=$(/usr/bin/python3 -c 'import hashlib, sys, zipfile
print(hashlib.sha256(zipfile.ZipFile(sys.argv[1]).read("Mutefield.exe")).hexdigest())' "$release/$zip")
  fi
  if [ -n "$shipped_sum" ] && [ "$(sha256sum <"$relinked" | cut -d' ' -f1)" = "$shipped_sum" ]; then
    ok "Mutefield.exe relinked with a Qt of its own is the shipped one${signed:+ as it was signed}, byte for byte ($(stat -c %s "$relinked") bytes)"
  else
    fail "Mutefield.exe relinked with the same Qt in another folder differs from the shipped one"
  fi
  grep -q 'git was called' "$work/recipe.log" && fail "the recipe called git: $(grep -m1 'git was called' "$work/recipe.log")"
  [ -z "$(ls -A "$work/empty-cache")" ] || fail "the recipe wrote into the Qt cache: $(ls -A "$work/empty-cache")"
else
  tail -20 "$work/recipe.log"
  fail "the recipe of $recipe_page failed"
fi
rm -rf "$user"

# --- 3. what is missing is named ------------------------------------------------
configure() {  # configure PRESET BUILD [ARGS...]: a shipping build of the unpacked archive
  local preset=$1 build=$2
  shift 2
  (cd "$tree" && "${without_git[@]}" QT_WINDOWS_CACHE="$work/empty-cache" cmake --preset "$preset" -B "$build" "$@")
}
cp "$tree/source-stamp" "$work/stamp"
rm "$tree/source-stamp"
expect_refusal --unfolded "stamp missing, configure" "source-stamp is missing and .* is not a git checkout" \
  configure release-linux "$work/b1"
expect_refusal --unfolded "stamp missing, scripts/package" "not a git checkout, and no source-stamp" \
  "${without_git[@]}" "$tree/scripts/package" --build-dir "$work/b2" --out "$work/d2"
sed 's/^date .*/date yesterday/' "$work/stamp" >"$tree/source-stamp"
expect_refusal --unfolded "date damaged" "has no valid 'date' line" configure release-linux "$work/b3"
sed 's/^commit .*/commit 12345/' "$work/stamp" >"$tree/source-stamp"
expect_refusal --unfolded "commit damaged" "has no valid 'commit' line" configure release-linux "$work/b4"
cp "$work/stamp" "$tree/source-stamp"
[ ! -e "$work/d2" ] || fail "scripts/package left a release behind after refusing"

rm -rf "$work/your-qt/third-party/used.txt"
expect_refusal --unfolded "Qt prefix without its record" "your-qt/third-party/used.txt is missing" \
  configure release-windows "$work/b5" -DQT_WINDOWS_PREFIX="$work/your-qt"
expect_refusal --unfolded "scripts/qt-windows --build-from without sources" "holds no Qt sources" \
  "$tree/scripts/qt-windows" --build-from "$work/nothing" --prefix "$work/new-qt"
expect_refusal --unfolded "scripts/qt-windows --build-from onto a Qt" "exists already" \
  "$tree/scripts/qt-windows" --build-from "$tree" --prefix "$work/your-qt"

finish release_from_source
