#!/usr/bin/env bash
# Sets up and builds everything, puts the sibling programs' stand-ins beside the host, then starts the
# application. Without a display it starts its own Xvfb with openbox, takes screenshots a few seconds after
# start and says where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
bash tools/setup.sh
bash tools/build.sh
# The media server, its elevation tool and the director console are separate products; their stand-ins
# let the whole start run here (hub, media server, "system-ready").
bash tools/install-standins.sh

app="$BUILD_DIR/app/velko-live"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# The stand-in cloud service on the origins this build was configured with; it ends the run when a port
# is taken rather than leave the pages talking to someone else's service. What a user creates there
# (events, teams, matches, uploaded images) is kept in the run's data folder for the next start.
mkdir -p "$BUILD_DIR/run-data"
VELKO_CLOUD_STATE_FILE="${VELKO_CLOUD_STATE_FILE:-$PWD/$BUILD_DIR/run-data/cloud-state.json}" \
  node tests/standins/cloud --origins "$BUILD_DIR/velko-origins.json" &
pids+=($!)
for _ in $(seq 100); do
  kill -0 "${pids[-1]}" 2>/dev/null || { echo "[run-app] the stand-in cloud service did not start" >&2; exit 1; }
  node -e "const o=require(require('path').resolve(process.argv[1]));fetch(o.cloudApiOrigin+'/__control/sockets',{method:'POST'}).then(r=>process.exit(r.ok?0:1),()=>process.exit(1))" \
    "$BUILD_DIR/velko-origins.json" 2>/dev/null && break
  sleep 0.1
done

if [ -z "${DISPLAY:-}" ]; then
  number=99
  while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do number=$((number + 1)); done
  Xvfb ":${number}" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${number}" ] && break; sleep 0.1; done
  export DISPLAY=":${number}"
  openbox >/dev/null 2>&1 &
  pids+=($!)
  echo "[run-app] no display given: started Xvfb on ${DISPLAY} with openbox"
  # One picture while the launch window shows (the media server stand-in is named after 3 s, so the
  # hand-over comes later), one after it has handed over to the main window.
  shots="$PWD/$BUILD_DIR"
  (sleep 2 && import -window root "$shots/run-app-launch.png" &&
    echo "[run-app] screenshot after 2 s: $shots/run-app-launch.png" &&
    sleep 10 && import -window root "$shots/run-app-main.png" &&
    echo "[run-app] screenshot after 12 s: $shots/run-app-main.png") &
  pids+=($!)
fi

"$app"
