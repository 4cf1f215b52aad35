#!/usr/bin/env bash
# Builds the pages into dist/ and the host (which packs dist/ into the executable) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}

if [ -f pages/package.json ]; then
  (cd pages && npm run --silent build)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
