#!/usr/bin/env bash
# Tries the program as a user does: a virtual X server with a small window manager, the
# program from the build's program folder, input through xdotool and screenshots.
#
#   tools/try-desktop.sh start [--keep]   X server, window manager and the program
#   tools/try-desktop.sh shot out.png     a screenshot of the whole screen
#   tools/try-desktop.sh xdo ARGS...      xdotool on that display (e.g. "xdo mousemove 200 100 click 1")
#   tools/try-desktop.sh hostctl ARGS...  the virtual modem's control tool for that program
#   tools/try-desktop.sh env              the variables to use the display and runtime folder by hand
#   tools/try-desktop.sh stop             ends what start started
#
# The display is NKDM_TRY_DISPLAY (default :91), or --display :N before the command. The
# program runs with a runtime folder of its own (/tmp/nkdm-try-N), so it never meets another
# instance, from a copy of the build's program folder made there at start (what it writes,
# settings and the virtual card, stays out of the build's folder, which the tests copy from;
# "start --keep" keeps the copy of the last run). The build folder is NKDM_BUILD (default
# build/ beside this script's folder).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
display="${NKDM_TRY_DISPLAY:-:91}"
if [ "${1:-}" = "--display" ]; then
  display="${2:?--display needs a value such as :91}"
  shift 2
fi
num="${display#:}"
case "$num" in ''|*[!0-9]*) echo "bad display: $display" >&2; exit 2 ;; esac
build="${NKDM_BUILD:-$here/build}"
rt="/tmp/nkdm-try-$num"
geometry="${NKDM_TRY_SCREEN:-1280x900x24}"

install_missing() {
  local need=() p
  command -v Xvfb >/dev/null || need+=(xvfb)
  command -v openbox >/dev/null || command -v fluxbox >/dev/null || need+=(openbox)
  command -v xdotool >/dev/null || need+=(xdotool)
  command -v import >/dev/null || command -v xwd >/dev/null || need+=(imagemagick)
  [ ${#need[@]} -eq 0 ] && return 0
  echo "Installing: ${need[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
}

alive() { [ -f "$rt/$1.pid" ] && kill -0 "$(cat "$rt/$1.pid")" 2>/dev/null; }

start() {
  local keep="${1:-}"
  install_missing
  [ -x "$build/bin/nKDM" ] || { echo "no program at $build/bin/nKDM: build first (make run or cmake --build build)" >&2; exit 1; }
  mkdir -p -m 700 "$rt" "$rt/nkdm"
  if ! alive xvfb; then
    Xvfb "$display" -screen 0 "$geometry" -nolisten tcp >"$rt/xvfb.log" 2>&1 &
    echo $! >"$rt/xvfb.pid"
    for _ in $(seq 50); do
      DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
  if ! alive wm; then
    local wm=openbox
    command -v openbox >/dev/null || wm=fluxbox
    DISPLAY="$display" "$wm" >"$rt/wm.log" 2>&1 &
    echo $! >"$rt/wm.pid"
    sleep 0.5
  fi
  if ! alive program; then
    if [ "$keep" != "--keep" ] || [ ! -x "$rt/bin/nKDM" ]; then
      rm -rf "$rt/bin"
      cp -a "$build/bin" "$rt/bin"
    fi
    (cd "$rt/bin" && DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$rt" NKDM_RUNTIME_DIR="$rt/nkdm" \
       exec ./nKDM >"$rt/program.log" 2>&1) &
    echo $! >"$rt/program.pid"
  fi
  echo "display $display, program folder $rt/bin, program log $rt/program.log"
}

stop() {
  local what
  for what in program wm xvfb; do
    if alive "$what"; then
      kill "$(cat "$rt/$what.pid")" 2>/dev/null || true
      for _ in $(seq 30); do alive "$what" || break; sleep 0.1; done
    fi
    rm -f "$rt/$what.pid"
  done
}

shot() {
  local out="${1:?shot needs a file name, e.g. shot out.png}"
  alive xvfb || { echo "no X server on $display: start first" >&2; exit 1; }
  if command -v import >/dev/null; then
    DISPLAY="$display" import -window root "$out"
  else
    DISPLAY="$display" xwd -root -silent | convert xwd:- "$out"
  fi
  echo "$out"
}

cmd="${1:-}"
[ $# -gt 0 ] && shift
case "$cmd" in
  start) start "$@" ;;
  stop) stop ;;
  shot) shot "$@" ;;
  xdo) DISPLAY="$display" exec xdotool "$@" ;;
  hostctl) XDG_RUNTIME_DIR="$rt" NKDM_RUNTIME_DIR="$rt/nkdm" exec "$rt/bin/hostctl" "$@" ;;
  env) echo "export DISPLAY=$display XDG_RUNTIME_DIR=$rt NKDM_RUNTIME_DIR=$rt/nkdm" ;;
  *) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
