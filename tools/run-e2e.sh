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

# At most three at a time: each file's host runs several engine processes, and a machine kept near full
# turns waits for the effects under test into time-outs.
jobs=${VELKO_E2E_JOBS:-$(($(nproc) / 2))}
((jobs > 3)) && jobs=3
((jobs < 1)) && jobs=1

# A namespace with loopback alone is judged offline by the engine, and the sign-in page then refuses to
# send; a pair of virtual interfaces with a documentation-range address and a default route (nothing is
# ever sent to it) keeps it online.
own_network='ip link set lo up && ip link add velko0 type veth peer name velko1 && ip addr add 192.0.2.1/24 dev velko0 && ip link set velko1 up && ip link set velko0 up && ip route add default dev velko0'

if ((jobs > 1)) && ! { command -v ip >/dev/null && unshare -n bash -c "$own_network" >/dev/null 2>&1; }; then
  echo "[e2e] network namespaces are not available here: the files run one after the other"
  jobs=1
fi

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# The hosts' own output, told for the files that fail (the tests keep it only in memory).
export VELKO_E2E_HOST_LOGS="$logs/hosts"

if ((jobs == 1)); then
  mkdir -p "$VELKO_E2E_HOST_LOGS"
  node --test --test-concurrency=1 tests/ && exit 0
  echo "[e2e] the last 60 lines of each host's output:"
  for log in "$VELKO_E2E_HOST_LOGS"/*.log; do echo "### $log" && tail -n 60 "$log"; done
  exit 1
fi

# The longest files start first, so that the last to end is a short one.
mapfile -t files < <(ls -S tests/*.test.js)
echo "[e2e] ${#files[@]} files, $jobs at a time, each in a network namespace of its own"

run_one() {
  local file=$1 logs=$2 network=$3 name started status
  name=$(basename "$file" .test.js)
  started=$(date +%s)
  export VELKO_E2E_HOST_LOGS="$logs/hosts/$name"
  mkdir -p "$VELKO_E2E_HOST_LOGS"
  unshare -n bash -c "$network && exec node --test --test-concurrency=1 \"\$0\"" "$file" >"$logs/$name.log" 2>&1
  status=$?
  # One file's whole output at once, so that files running side by side do not mix their lines.
  {
    echo "## $file (exit $status, $(($(date +%s) - started)) s)"
    cat "$logs/$name.log"
    if [ "$status" -ne 0 ]; then
      echo "## the last 60 lines of each host's output in $file:"
      for log in "$VELKO_E2E_HOST_LOGS"/*.log; do echo "### $(basename "$log")" && tail -n 60 "$log"; done
    fi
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
