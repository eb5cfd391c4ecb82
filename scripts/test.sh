#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test and checks
# the layout and the naming rule of the sources (scripts/lint.sh).
#   scripts/test.sh          everything: what the README and .ci/run call
#   scripts/test.sh --fast   the quick part alone: build, tests and layout, without the naming check
# The naming check (clang-tidy over every translation unit) takes about as long as the tests, which
# spend much of their time waiting for timers and sockets: the full run does the check while the
# tests run, at a lower priority, and reports both.
set -euo pipefail
cd "$(dirname "$0")/.."
fast=false
case "${1:-}" in
    --fast) fast=true ;;
    "") ;;
    *)
        echo "usage: scripts/test.sh [--fast]" >&2
        exit 2
        ;;
esac
scripts/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DK7_SANITIZE=ON -DK7_TESTS=ON
cmake --build build-test

names=
if ! $fast; then
    mkdir -p build-lint
    nice -n 10 scripts/lint.sh names >build-lint/names.log 2>&1 &
    names=$!
fi
status=0
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-test --output-on-failure -j2 --timeout 300 || status=1
# Layout and naming rule (docs/DESIGN.md, "Names").
scripts/lint.sh format || status=1
if [ -n "$names" ]; then
    wait "$names" || status=1
    cat build-lint/names.log
fi
exit $status
