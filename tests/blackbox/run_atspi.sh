#!/usr/bin/env bash
# Starts the real program under Xvfb with its own accessibility bus and checks
# it from outside. Usage: run_atspi.sh <path to tarnivo> [check script]
# The check script gets the home folder and the program's process id. With
# TARNIVO_WM=openbox a window manager that draws frames and stacks windows
# (openbox) owns the screen before the program starts.
set -u
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
check="${2:-$here/check_atspi.py}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/rt"
chmod 700 "$work/rt"
# Three small pictures and a text file the listing leaves out.
python3 - "$work/home" <<'PY'
import sys, struct, zlib
home = sys.argv[1]
# a 2x2 24-bit BMP
row = b"\x00\x00\xff\x00\xff\x00" + b"\x00\x00"
pixels = row * 2
bmp = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + pixels
open(home + "/b.bmp", "wb").write(bmp)
open(home + "/a.jpg", "wb").write(b"not really a jpeg")
open(home + "/c.gif", "wb").write(b"GIF89a")
open(home + "/notes.txt", "w").write("x")
PY
export HOME="$work/home" XDG_RUNTIME_DIR="$work/rt" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
timeout 120 "$here/../common/on_own_xvfb.sh" 1280x1024x24 dbus-run-session -- bash -c '
  # On a busy machine the X server may not answer at once.
  for i in $(seq 600); do
    xprop -root >/dev/null 2>&1 && break
    sleep 0.1
  done
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  # The program starts once the launcher owns its name, not after a fixed
  # second. The bus daemon is asked about the name: asking the name itself
  # would start another launcher.
  for i in $(seq 600); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  if [ "${TARNIVO_WM:-}" = openbox ]; then
    wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
    for try in 1 2 3; do
      openbox --sm-disable >"$HOME/../openbox.log" 2>&1 &
      for i in $(seq 50); do
        wm_up && break
        sleep 0.1
      done
      wm_up && break
      echo "openbox did not take the screen (try $try):" >&2
      cat "$HOME/../openbox.log" >&2
      sleep 0.5
    done
  fi
  "$0" >"$2" 2>&1 &
  pid=$!
  /usr/bin/python3 "$1" "$HOME" "$pid"
  rc=$?
  if [ $rc -ne 0 ]; then
    kill -0 $pid 2>/dev/null && echo "the program was still running" >&2 || echo "the program had ended" >&2
    echo "--- the program said:" >&2
    tail -n 30 "$2" >&2
  fi
  kill $pid 2>/dev/null
  exit $rc
' "$program" "$check" "$work/program.log" 2> >(grep -v -e "dbus-daemon" -e "SpiRegistry" >&2)
