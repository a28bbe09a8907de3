#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only those missing, with no prompt.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev fonts-liberation fontconfig libfontconfig-dev
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils xxd
  # The window benchmark that sends its keys through the X server and reads the pixels back.
  libx11-dev libxtst-dev
  # A window manager, for the README's pictures of the windows as a desktop shows them.
  openbox
  qt6-svg-dev help2man desktop-file-utils shared-mime-info dpkg-dev file
  nlohmann-json3-dev libsqlite3-dev sqlite3 poppler-utils zlib1g-dev libxml2-utils librsvg2-bin qpdf
  python3-fusepy util-linux acl lintian man-db
  pngcheck python3-pil mupdf-tools
  nodejs chromium chromium-driver python3-selenium
  # Not used by the programs: the Type 1 faces ImageMagick and Ghostscript
  # bring, installed so that a test whose fonts are not its own fails here.
  fonts-urw-base35
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: run as root to install the missing packages" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
