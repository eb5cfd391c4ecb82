#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS per target, default 60] [TARGET...]
# A target fuzz_X whose seed writer fuzz_X_seeds exists starts from its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
build="${K7_FUZZ_BUILD:-build-fuzz}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DK7_FUZZ=ON -DK7_SANITIZE=ON -DK7_GUI=OFF -DK7_TESTS=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p' | grep -v '_seeds$' | sort -u)
fi
for t in "${targets[@]}"; do
  seeds=()
  if cmake --build "$build" --target help | grep -q "^${t}_seeds:"; then seeds=("${t}_seeds"); fi
  cmake --build "$build" --target "$t" "${seeds[@]}"
  corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/artifacts/$t"
  if [ ${#seeds[@]} -gt 0 ]; then "$build/tests/fuzz/${t}_seeds" "$corpus"; fi
  echo "== $t for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 "$build/tests/fuzz/$t" -max_total_time="$seconds" -max_len=262144 -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" "$corpus"
done
