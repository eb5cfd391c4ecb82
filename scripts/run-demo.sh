#!/usr/bin/env bash
# Sets up, builds and starts the editor on the demo show. The link stays on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
export K7_LINK_ADDRESS="${K7_LINK_ADDRESS:-127.0.0.2}"
export K7_LINK_BROADCAST="${K7_LINK_BROADCAST:-127.255.255.255}"
demo="${K7_DEMO_DIR:-$PWD/build/demo}"
mkdir -p "$demo"
# The demo is written once; later runs open it as it was saved.
[ -f "$demo/DEMO.SES" ] || build/src/cli/k7rev demo "$demo"
if [ -x build/src/app/K7RevIdariv ]; then
  exec build/src/app/K7RevIdariv "$demo/DEMO.SES"
fi
exec build/src/cli/k7rev cues "$demo/DEMO.SES"
