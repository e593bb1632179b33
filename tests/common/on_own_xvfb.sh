#!/usr/bin/env bash
# Runs a command on an Xvfb server of its own, on a display number drawn at
# random far above the ones people and desktops use, so that checks started
# side by side never share a server (xvfb-run -a lets two that start in the
# same moment pick the same one) and nothing started by hand on :0 or :99
# meets them. A number that is taken makes the server give up; another is
# drawn. The server says it is ready by writing its number (-displayfd). It
# never resets: by default an X server starts over when its last client
# leaves (a probe such as xprop), and a client connecting in that moment is
# refused.
# Usage: on_own_xvfb.sh <screen, e.g. 1280x1024x24> <command> [arguments]
set -u
screen="$1"
shift
server=
trap '[ -n "$server" ] && kill $server 2>/dev/null' EXIT
number=
for try in $(seq 20); do
  wanted=$((1000 + RANDOM % 30000))
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb ":$wanted" -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  server=$!
  # The read ends when the server writes its number or, giving up, closes
  # its end of the pipe.
  number="$(timeout 60 head -n 1 "$fifo")"
  rm -f "$fifo"
  [ -n "$number" ] && break
  kill $server 2>/dev/null
  wait $server 2>/dev/null
  server=
done
if [ -z "$number" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$number"
"$@"
