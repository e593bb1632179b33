#!/usr/bin/env bash
# Runs a Qt Test program on a real X server with a window manager that draws
# frames (openbox), so that frame geometry is what a desktop gives.
# Usage: run_under_openbox.sh <test program> [arguments]
set -u
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
exec timeout 120 "$(dirname "$0")/../common/on_own_xvfb.sh" 1280x1024x24 bash -c '
  # On a busy machine the server may not answer at once, and a window manager started then gives up at once; the window
  # manager must own the screen before the test maps a window. Each is
  # waited for, openbox started again if it gave up, for up to a minute.
  wm=
  up=0
  for i in $(seq 600); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      up=1
      break
    fi
    if xprop -root >/dev/null 2>&1 && { [ -z "$wm" ] || ! kill -0 $wm 2>/dev/null; }; then
      openbox --sm-disable >/dev/null 2>&1 &
      wm=$!
    fi
    sleep 0.1
  done
  if [ "$up" != 1 ]; then
    echo "openbox did not take the screen" >&2
    [ -n "$wm" ] && kill $wm 2>/dev/null
    exit 1
  fi
  "$@"
  rc=$?
  kill $wm 2>/dev/null
  exit $rc
' run "$@"
