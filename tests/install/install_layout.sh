#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what an installed
# system gets: the programs, valid desktop entries, the MIME type, icons and
# man pages; then makes the Debian package and reads its control data.
# Usage: install_layout.sh BUILD_DIR
set -euo pipefail
build=$1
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
for page in dwg2pads Quillon Tarnwick; do expect "share/man/man1/$page.1"; done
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

grep -q 'convert FutureNet drawings' "$prefix/share/man/man1/dwg2pads.1"
grep -q 'show the version' "$prefix/share/man/man1/dwg2pads.1"
grep -q 'EXIT STATUS' "$prefix/share/man/man1/dwg2pads.1"
grep -q 'Tarnwick' "$prefix/share/man/man1/Quillon.1"
"$prefix/bin/dwg2pads" --version | grep -q '^dwg2pads [0-9]'

# The package: its dependencies found from the programs' libraries.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/*.deb)
control=$(dpkg-deb -f "$deb")
echo "$control" | grep -q '^Depends:.*libqt6widgets6' || { echo "no Qt 6 in Depends:"; echo "$control"; exit 1; }
echo "$control" | grep -q '^Section: electronics'
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/Quillon ./usr/share/man/man1/dwg2pads.1 ./usr/share/mime/packages/futurenet-drawing.xml; do
  echo "$contents" | grep -q " $file\$" || { echo "not in the package: $file"; exit 1; }
done
echo "installed layout, desktop entries, MIME type, man pages and package: ok ($(basename "$deb"))"
