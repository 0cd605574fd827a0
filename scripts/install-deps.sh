#!/usr/bin/env bash
# Installs the Debian 12 packages kestrel needs to build, run and test, when missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config clang libgtest-dev libgmock-dev
          libjpeg62-turbo-dev libpng-dev libsdl2-dev libiso9660-dev libcdio-dev xorriso
          liblwip-dev libslirp-dev libglib2.0-dev libfuse3-dev fuse3
          curl lftp python3 vsftpd iproute2)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
