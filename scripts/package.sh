#!/usr/bin/env bash
# Makes the Debian package (build/quillon-tarnwick_<version>_amd64.deb) and,
# with --install, installs it. Installs what is missing first, as root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null
(cd build && cpack -G DEB >/dev/null)
package=$(ls -t build/quillon-tarnwick_*.deb | head -n1)
echo "made $package"
if [ "${1:-}" = "--install" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq "./$package"
  echo "installed: $(dwg2pads --version)"
fi
