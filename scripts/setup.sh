#!/usr/bin/env bash
# Installs the Debian packages the project needs when they are missing.
set -euo pipefail
# The sanitizer and fuzzer runtime of clang comes in a package named after clang's
# major version: the installed clang's, else the one the package lists offer.
clang_runtime() {
  local v
  v=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n1)
  [ -n "$v" ] || v=$(apt-cache depends clang 2>/dev/null | sed -n 's/.*Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n1)
  echo "libclang-rt-${v:-14}-dev"
}
missing_packages() {
  local p
  for p in cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev \
           libcli11-dev nlohmann-json3-dev libxxhash-dev qt6-l10n-tools clang clang-tidy clang-format "$(clang_runtime)" help2man dpkg-dev xvfb xauth; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
mapfile -t missing < <(missing_packages)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  mapfile -t missing < <(missing_packages) # the runtime's name may only be known now
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
