#!/usr/bin/env bash
# Runs tools/make_fonts.py with the system's Python, which carries Debian's fontTools.
#   make-fonts.sh faces <folder>            the pages' stand-in faces, made once per machine in a cache
#                                           ($VELKO_FONT_CACHE, default ~/.cache/velko-fonts) and copied
#   make-fonts.sh install <faces> <folder>  the installation's fonts folder
set -euo pipefail
python=/usr/bin/python3
[ -x "$python" ] || python=python3
script="$(dirname "$0")/make_fonts.py"
if [ "${1:-}" = faces ] && [ $# -eq 2 ]; then
  cache=${VELKO_FONT_CACHE:-${HOME:-/tmp}/.cache/velko-fonts}/v$("$python" "$script" version)
  # Several builds may run at once: one makes the faces, the others wait for it.
  mkdir -p "$cache"
  flock "$cache/.lock" "$python" "$script" faces "$cache"
  mkdir -p "$2"
  for face in "$cache"/standin-*; do
    [ -e "$face" ] || continue
    cmp -s "$face" "$2/$(basename "$face")" || cp "$face" "$2/"
  done
  exit 0
fi
exec "$python" "$script" "$@"
