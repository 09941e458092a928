#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, run, test and benchmark Ombrelix.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libwxgtk3.2-dev wx3.2-i18n
  libopencv-dev libopencv-contrib-dev
  opencv-doc
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libsqlite3-dev sqlite3
  libcurl4-openssl-dev
  libcanberra-dev
  libfftw3-dev
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  gettext
  locales
  libx11-dev
  xvfb xauth xdotool openbox
  ffmpeg
  python3-yaswfp libxml2-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
