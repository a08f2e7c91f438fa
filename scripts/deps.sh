#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the scripts need, only
# those missing: a fresh Debian 12 has none of them, not even git.
set -euo pipefail
packages=(git cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libmpg123-dev
          zlib1g-dev liblzo2-dev libsdl2-dev libx11-dev python3 zip unzip bzip2 netpbm xfonts-base pcf2bdf sox
          lame clang-format xvfb xauth mold lua5.4)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
