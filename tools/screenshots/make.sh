#!/usr/bin/env bash
# Makes the README screenshots (docs/screenshots/*.png) from the demo show,
# drawn by the editor itself under Xvfb. The link stays on loopback and the
# user's own settings are not touched (K7_HOME is a fresh folder).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${K7_BUILD_DIR:-build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  scripts/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DK7_TESTS=OFF
fi
# Always brought up to date, so the pictures show the editor as it is now.
cmake --build "$build" --target k7_screenshots
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export K7_HOME="$home"
export K7_LINK_ADDRESS=127.0.0.2
export K7_LINK_BROADCAST=127.255.255.255
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x800x24" "$build/tools/screenshots/k7_screenshots" docs/screenshots
# The printed cue sheet: its first page as a picture (pdftoppm is in poppler-utils).
if command -v pdftoppm >/dev/null; then
  pdftoppm -png -r 60 -f 1 -l 1 -singlefile docs/screenshots/cue-sheet.pdf docs/screenshots/cue-sheet
else
  echo "pdftoppm not found (Debian package poppler-utils): docs/screenshots/cue-sheet.png not redrawn" >&2
fi
rm -f docs/screenshots/cue-sheet.pdf
