#!/usr/bin/env bash
# Sets up and builds everything, then starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh
