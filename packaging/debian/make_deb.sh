#!/usr/bin/env bash
# Builds mutefield's Debian package from what `cmake --install` puts under
# /usr, reproducibly: every file dated at the given epoch, fixed modes, owner
# root, entries in name order. Dependencies come from the shared libraries the
# program links (dpkg-shlibdeps), never typed by hand; the one plugin Qt
# loads by itself that the package needs, Qt's Wayland platform, is named in
# the control template (docs/mutefield.md says why it is a Depends).
#
#   make_deb.sh BUILD_DIR CONTROL_TEMPLATE VERSION EPOCH OUTPUT.deb
#
# The package is written beside OUTPUT and renamed into place when complete.
set -euo pipefail

build_dir=$1 control_template=$2 version=$3 epoch=$4 output=$5
for tool in cmake dpkg-deb dpkg-shlibdeps dpkg; do
  command -v "$tool" >/dev/null || { echo "make_deb: $tool not found (run scripts/setup)" >&2; exit 1; }
done

work=$(mktemp -d "$(dirname "$output")/.deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root

DESTDIR=$root cmake --install "$build_dir" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }
program=$root/usr/bin/Mutefield
[ -x "$program" ] || { echo "make_deb: the install put no usr/bin/Mutefield" >&2; exit 1; }

# Modes as Debian wants them, whatever the umask of the build.
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$program"

# dpkg-shlibdeps reads the package's name from a debian/control beside it.
mkdir -p "$work/shlibs/debian"
printf 'Source: mutefield\n\nPackage: mutefield\nArchitecture: any\n' >"$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$program" 2>"$work/shlibs.log") ||
  { cat "$work/shlibs.log" >&2; exit 1; }
depends=${depends#shlibs:Depends=}
[ -n "$depends" ] || { echo "make_deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

# Installed-Size as dpkg-gencontrol counts it: each file's size in KiB
# rounded up, and one for each directory.
installed_size=$(find "$root" -mindepth 1 \( -type f -printf '%s\n' \) -o \( -type d -printf '1024\n' \) |
  awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')

mkdir -p "$root/DEBIAN"
sed -e "s|@PROJECT_VERSION@|$version|" -e "s|@DEB_ARCH@|$(dpkg --print-architecture)|" \
    -e "s|@INSTALLED_SIZE@|$installed_size|" -e "s|@DEPENDS@|$depends|" \
    "$control_template" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

find "$root" -exec touch -h -d "@$epoch" {} +
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz --build "$root" "$work/package.deb" >/dev/null
mv "$work/package.deb" "$output"
