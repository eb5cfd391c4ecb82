#!/usr/bin/env bash
# Builds the Debian package (release build in build-package/) and prints its path:
#   scripts/package.sh
#   apt-get install ./build-package/k7revidariv_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DK7_TESTS=OFF -DK7_SANITIZE=OFF
cmake --build build-package
(cd build-package && cpack -G DEB >/dev/null)
ls "$PWD"/build-package/k7revidariv_*.deb
