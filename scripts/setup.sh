#!/usr/bin/env bash
# Installs the Debian packages the build needs, skipping those already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  libftdi1-dev libasound2-dev libsdl2-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libcairo2-dev libjpeg62-turbo-dev libpng-dev cups-client poppler-utils xvfb xauth x11-utils libglib2.0-bin
  libxtst-dev openbox xfwm4 dbus-daemon
  desktop-file-utils python3 universal-ctags
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
