#!/usr/bin/env bash
# Checks the naming rule (clang-tidy, readability-identifier-naming, see .clang-tidy) and the
# layout (clang-format, see .clang-format) of our own sources.
#   scripts/lint.sh           check names and layout
#   scripts/lint.sh names     check names only
#   scripts/lint.sh format    check layout only
# The names are checked over a compile database of every target (tests, benchmarks and fuzz
# targets included), configured with clang in build-lint/; nothing is built there.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
jobs=${K7_LINT_JOBS:-$(nproc)}
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
                                    'tools/*.cpp' 'tools/*.h')
status=0
if [ "$what" = all ] || [ "$what" = format ]; then
    echo "clang-format: ${#sources[@]} files"
    printf '%s\0' "${sources[@]}" | xargs -0 -n 20 -P "$jobs" clang-format --dry-run --Werror || status=1
fi
if [ "$what" = all ] || [ "$what" = names ]; then
    cmake -S . -B build-lint -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
          -DK7_TESTS=ON -DK7_BENCH=ON -DK7_FUZZ=ON >/dev/null
    root=$(pwd)
    # Only our translation units, and only diagnostics in our own folders.
    mapfile -t units < <(printf '%s\n' "${sources[@]}" | grep '\.cpp$')
    echo "clang-tidy: ${#units[@]} translation units"
    printf "$root/%s\0" "${units[@]}" |
        xargs -0 -n 4 -P "$jobs" clang-tidy -p build-lint --quiet \
              --header-filter="^$root/(src|tests|bench|tools)/" 2>/dev/null |
        grep -E '^/.*(warning|error):' | sort -u > build-lint/names.txt || true
    if [ -s build-lint/names.txt ]; then
        head -n 40 build-lint/names.txt
        echo "$(wc -l < build-lint/names.txt) names break the rule (all of them: build-lint/names.txt)"
        status=1
    fi
fi
exit $status
