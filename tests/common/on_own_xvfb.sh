#!/usr/bin/env bash
# Runs a command on an Xvfb server of its own: the server picks a free display
# itself (-displayfd), so checks started side by side never share one, as
# xvfb-run -a lets them when they start in the same moment.
# Usage: on_own_xvfb.sh <screen, e.g. 1280x1024x24> <command> [arguments]
set -u
screen="$1"
shift
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null' EXIT
number="$(timeout 60 head -n 1 "$fifo")"
rm -f "$fifo"
if [ -z "$number" ]; then
  echo "Xvfb did not start" >&2
  kill $server 2>/dev/null
  exit 1
fi
export DISPLAY=":$number"
"$@"
