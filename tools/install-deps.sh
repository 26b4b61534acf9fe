#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing
# (with --fuzz: the compiler of the fuzz build).
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config make
      qt6-base-dev qt6-qpa-plugins libgl-dev
      libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
      fonts-dejavu-core)
# make fuzz: clang with libFuzzer and the sanitizer runtimes.
if [ "${1:-}" = "--fuzz" ]; then
  pkgs=(clang libclang-rt-dev)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
