#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test Velko Sports; quick when all is there.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin qt6-translations-l10n
  libboost1.81-dev nlohmann-json3-dev libsodium-dev libcurl4-openssl-dev libbrotli-dev
  libjpeg62-turbo-dev libfreetype-dev libgtest-dev libgmock-dev
  libx11-dev libxext-dev libxcomposite-dev libxrandr-dev libxtst-dev libxfixes-dev libxcb1-dev
  xvfb openbox xcompmgr x11-utils wmctrl xdotool imagemagick python3 python3-fonttools fonts-noto-cjk
  dbus-daemon python3-dbus python3-gi iproute2
  fonts-arphic-ukai fonts-lxgw-wenkai fonts-dseg fonts-dejavu-core
  nodejs minisign
  chromium
)

missing=()
for package in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "[setup] installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Some machines carry npm inside their nodejs package; Debian ships it apart.
if ! command -v npm >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm
fi

# Page dependencies, exactly as locked.
for project in pages tests/e2e tests/standins/cloud; do
  if [ -f "$project/package-lock.json" ]; then
    if [ ! -d "$project/node_modules" ] || [ "$project/package-lock.json" -nt "$project/node_modules/.package-lock.json" ]; then
      echo "[setup] npm ci in $project"
      (cd "$project" && npm ci --no-audit --no-fund --loglevel=error)
    fi
  fi
done
