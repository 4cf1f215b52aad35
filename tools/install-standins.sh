#!/usr/bin/env bash
# Copies the sibling-program stand-ins next to the host executable (the resource folder), so that a demo or
# test run of the host starts them as "elevate", "velko-server" and "velko-studio". Stand-ins only: never
# part of a release.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
ninja -C "$BUILD_DIR" velko_standins
mkdir -p "$BUILD_DIR/app"
for name in elevate velko-server velko-studio; do
  install -m 0755 "$BUILD_DIR/standins/$name" "$BUILD_DIR/app/$name"
done
echo "stand-ins installed in $BUILD_DIR/app"
