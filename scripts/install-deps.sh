#!/usr/bin/env bash
# Installs the Debian 12 packages the game, its tools and its tests need.
# Only packages that are missing are requested, so a second run is quick.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config clang libclang-rt-dev lld ccache python3-minimal
  libsdl2-dev libsdl2-mixer-dev libx11-dev libepoxy-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libcairo2-dev libfreetype-dev libfontconfig-dev libstb-dev libpng-dev
  libboost-dev libboost-filesystem-dev libboost-system-dev libboost-random-dev
  libcurl4-openssl-dev libvorbis-dev libogg-dev libsodium-dev libsecret-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth fonts-dejavu-core fonts-noto-cjk fonts-league-spartan fonts-jura fonts-bebas-neue unzip
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
