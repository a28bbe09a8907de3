#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what an installed
# system gets: the programs, valid desktop entries, the MIME type, icons and
# man pages, copyright and changelog; then makes the Debian package, reads its
# control data and has lintian find no error and no warning (nor, when HARDENED
# is ON, a missing hardening flag).
# Usage: install_layout.sh BUILD_DIR [HARDENED]
set -euo pipefail
build=$1
hardened=${2:-OFF}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
expect() { [ -e "$prefix/$1" ] || { echo "missing: $1"; failed=1; }; }
for program in Quillon Tarnwick dwg2pads; do expect "bin/$program"; done
for name in quillon tarnwick; do
  expect "share/applications/$name.desktop"
  expect "share/icons/hicolor/scalable/apps/$name.svg"
  for size in 16 24 32 48 64 128 256; do expect "share/icons/hicolor/${size}x$size/apps/$name.png"; done
done
expect share/mime/packages/futurenet-drawing.xml
for page in dwg2pads Quillon Tarnwick; do expect "share/man/man1/$page.1.gz"; done
expect share/doc/quillon-tarnwick/copyright
expect share/doc/quillon-tarnwick/changelog.gz
[ "$failed" = 0 ] || exit 1

desktop-file-validate "$prefix"/share/applications/*.desktop
grep -q '^Exec=Quillon %f$' "$prefix/share/applications/quillon.desktop"
grep -q '^MimeType=application/x-futurenet-drawing;' "$prefix/share/applications/tarnwick.desktop"
file -b "$prefix/share/icons/hicolor/48x48/apps/quillon.png" | grep -q '^PNG image data, 48 x 48'

# The MIME package builds a database; a .DWG name of any case finds the type.
mkdir -p "$work/mime/packages"
cp "$prefix/share/mime/packages/futurenet-drawing.xml" "$work/mime/packages/"
update-mime-database "$work/mime" >/dev/null 2>&1
grep -qi 'application/x-futurenet-drawing:\*\.dwg' "$work/mime/globs2"

# Man pages as man shows them: dwg2pads(1) with both forms of the command in its
# SYNOPSIS and every exit status; Tarnwick(1) a link to Quillon(1).
man1=$prefix/share/man/man1
page() { MANWIDTH=200 man -l "$man1/$1" 2>/dev/null; }
section() { awk -v s="$1" '/^[A-Z]/ { on = ($0 == s); next } on'; }
dwg2pads_page=$(page dwg2pads.1.gz)
echo "$dwg2pads_page" | grep -q 'convert FutureNet drawings'
echo "$dwg2pads_page" | grep -q 'show the version'
synopsis=$(echo "$dwg2pads_page" | section SYNOPSIS | sed '/^$/d')
[ "$(echo "$synopsis" | grep -c '^ *dwg2pads \[--build')" = 2 ] &&
  echo "$synopsis" | grep -q -- '--strict\] DRAWING$' &&
  echo "$synopsis" | grep -q -- '-d OUTDIR .*-j N\] DRAWING\.\.\.$' ||
  { echo "dwg2pads(1) SYNOPSIS:"; echo "$synopsis"; exit 1; }
statuses=$(echo "$dwg2pads_page" | section 'EXIT STATUS' | grep -o '^ *[0-9] ' | tr -d ' \n')
[ "$statuses" = 0123 ] || { echo "dwg2pads(1) exit statuses: $statuses"; exit 1; }
[ "$(readlink "$man1/Tarnwick.1.gz")" = Quillon.1.gz ] || { echo "Tarnwick.1.gz is no link to Quillon.1.gz"; exit 1; }
page Tarnwick.1.gz | grep -q 'Quillon, Tarnwick - read FutureNet drawings'
"$prefix/bin/dwg2pads" --version | grep -q '^dwg2pads [0-9]'

# The package: its dependencies found from the programs' libraries.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/*.deb)
control=$(dpkg-deb -f "$deb")
echo "$control" | grep -q '^Depends:.*libqt6widgets6' || { echo "no Qt 6 in Depends:"; echo "$control"; exit 1; }
echo "$control" | grep -q '^Section: electronics'
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/Quillon ./usr/share/man/man1/dwg2pads.1.gz ./usr/share/mime/packages/futurenet-drawing.xml \
            ./usr/share/doc/quillon-tarnwick/copyright; do
  echo "$contents" | grep -q " $file\$" || { echo "not in the package: $file"; exit 1; }
done
echo "$contents" | grep -q ' ./usr/share/man/man1/Tarnwick.1.gz -> Quillon.1.gz$'
changelog_version=$(zcat "$prefix/share/doc/quillon-tarnwick/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$(dpkg-deb -f "$deb" Version)" ] ||
  { echo "changelog version $changelog_version is not the package's"; exit 1; }
lintian_status=0
findings=$(lintian --display-info --info --fail-on error,warning "$deb" 2>&1) || lintian_status=$?
if [ "$lintian_status" != 0 ] || { [ "$hardened" = ON ] && echo "$findings" | grep -q 'hardening-'; }; then
  echo "lintian (exit status $lintian_status):"; echo "$findings"; exit 1
fi
echo "installed layout, desktop entries, MIME type, man pages, copyright, changelog and package (lintian clean): ok ($(basename "$deb"))"
