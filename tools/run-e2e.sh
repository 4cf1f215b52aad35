#!/usr/bin/env bash
# Runs the end-to-end files against the build in $BUILD_DIR (default: build).
#
# Every file starts its own Xvfb, host and stand-in cloud, and the stand-in listens on the build's fixed
# loopback ports: two files can only run side by side when each has a network (and so a loopback) of its
# own. Where this machine lets us make network namespaces (root and iproute2), files run several at a time,
# each in one; elsewhere they run one after the other. VELKO_E2E_JOBS sets how many at a time (1: one after
# the other).
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(cd "${BUILD_DIR:-build}" && pwd)
export BUILD_DIR
cd tests/e2e

jobs=${VELKO_E2E_JOBS:-$(($(nproc) / 2))}
((jobs > 4)) && jobs=4
((jobs < 1)) && jobs=1

# A namespace with loopback alone is judged offline by the engine, and the sign-in page then refuses to
# send; a pair of virtual interfaces with a documentation-range address and a default route (nothing is
# ever sent to it) keeps it online.
own_network='ip link set lo up && ip link add velko0 type veth peer name velko1 && ip addr add 192.0.2.1/24 dev velko0 && ip link set velko1 up && ip link set velko0 up && ip route add default dev velko0'

if ((jobs > 1)) && ! { command -v ip >/dev/null && unshare -n bash -c "$own_network" >/dev/null 2>&1; }; then
  echo "[e2e] network namespaces are not available here: the files run one after the other"
  jobs=1
fi

if ((jobs == 1)); then
  exec node --test --test-concurrency=1 tests/
fi

# The longest files start first, so that the last to end is a short one.
mapfile -t files < <(ls -S tests/*.test.js)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
echo "[e2e] ${#files[@]} files, $jobs at a time, each in a network namespace of its own"

run_one() {
  local file=$1 logs=$2 network=$3 name started status
  name=$(basename "$file" .test.js)
  started=$(date +%s)
  unshare -n bash -c "$network && exec node --test --test-concurrency=1 \"\$0\"" "$file" >"$logs/$name.log" 2>&1
  status=$?
  # One file's whole output at once, so that files running side by side do not mix their lines.
  {
    echo "## $file (exit $status, $(($(date +%s) - started)) s)"
    cat "$logs/$name.log"
  } | flock "$logs/.print" cat
  [ "$status" -eq 0 ] || echo "$file" >>"$logs/.failed"
}
export -f run_one

printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2" "$3"' _ {} "$logs" "$own_network"

if [ -s "$logs/.failed" ]; then
  echo "[e2e] failed:"
  sed 's/^/  /' "$logs/.failed"
  exit 1
fi
echo "[e2e] every file passed"
