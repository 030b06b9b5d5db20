#!/usr/bin/env bash
# Set-up shared by ./run.sh and ./test.sh: install the Debian packages that are missing, then configure
# and build into build/. Extra arguments go to the CMake configure step.
set -euo pipefail

# The one package list of the project.
PACKAGES=(
  g++ make cmake ninja-build pkg-config git python3 ccache ca-certificates
  libgtest-dev libgmock-dev
  libsqlite3-dev tzdata libxml2-dev libcurl4-openssl-dev
  libx11-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core xvfb
  ffmpeg clang libclang-rt-14-dev librsvg2-bin
  libegl-dev libgles-dev libegl1 libgles1 libegl-mesa0 libgl1-mesa-dri libgps-dev gpsd
  fonts-dejavu-extra
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-ugly gstreamer1.0-libav
  libtag1-dev libbluetooth-dev
)

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build=${VELMORA_BUILD_DIR:-$top/build}
flags=()
[ "${CI:-}" = "true" ] && flags+=(-DVELMORA_WERROR=ON)
cmake -S "$top" -B "$build" -G Ninja "${flags[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
