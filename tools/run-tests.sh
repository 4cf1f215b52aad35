#!/usr/bin/env bash
# Sets up, builds and runs every suite: host unit and integration tests (CTest), the page lint (ESLint), page
# tests (Vitest) and end-to-end tests of the real host under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}

bash tools/setup.sh
bash tools/build.sh

status=0
echo "== host tests (ctest)"
(cd "$BUILD_DIR" && ctest --output-on-failure -j "$(nproc)" --timeout 300) || status=1

if [ -f pages/package.json ] && grep -q '"lint"' pages/package.json; then
  echo "== page lint (eslint)"
  (cd pages && npm run --silent lint) || status=1
fi

if [ -f pages/package.json ] && grep -q '"test"' pages/package.json; then
  echo "== page tests (vitest)"
  (cd pages && npm run --silent test) || status=1
fi

if [ -f tests/e2e/package.json ]; then
  echo "== end-to-end tests (real host under Xvfb)"
  BUILD_DIR="$BUILD_DIR" bash tools/run-e2e.sh || status=1
fi

exit $status
