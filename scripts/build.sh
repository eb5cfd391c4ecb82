#!/usr/bin/env bash
# Sets up and builds the programs (release build in build/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DK7_TESTS=OFF
cmake --build build
