#!/usr/bin/env bash
# Runs one test program on a private Xvfb display of 1920 x 1080, so that tests never touch the desktop
# of whoever runs them. Tests whose name mentions WindowManager also get openbox on that display; those
# that mention WithoutADisplay, and the listing of the tests, run with no display at all. Without Xvfb the
# program runs with no display and its display tests skip.
set -u

case " $* " in
  *" --gtest_list_tests"* | *WithoutADisplay*) unset DISPLAY; exec "$@" ;;
esac
if ! command -v Xvfb >/dev/null 2>&1; then
  unset DISPLAY
  exec "$@"
fi

workdir=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$workdir"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it once it accepts connections. Without -noreset it
# would reset whenever its last client leaves and refuse connections while it does.
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -noreset 5>"$workdir/display" 2>"$workdir/xvfb.log" &
pids+=($!)
for _ in $(seq 200); do
  [ -s "$workdir/display" ] && break
  sleep 0.05
done
if [ ! -s "$workdir/display" ]; then
  echo "run_with_xvfb: Xvfb did not start" >&2
  cat "$workdir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$workdir/display")"

case "$*" in
  *WindowManager*)
    if command -v openbox >/dev/null 2>&1; then
      openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
      pids+=($!)
      for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.05
      done
    fi
    ;;
esac

"$@"
status=$?
exit $status
