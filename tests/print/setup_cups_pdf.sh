#!/usr/bin/env bash
# Starts a CUPS scheduler of the test's own: its socket, configuration,
# spool, cache and logs in a fresh temporary folder, with the cups-pdf queue
# "PDF" as that scheduler's default. The machine's scheduler, its queues and
# its default printer are never touched.
# Usage: setup_cups_pdf.sh <pid>: the scheduler ends, and its folder goes,
# when that process (the test) has ended, or when the test stops it.
# Prints "CUPS_SERVER=<socket>" and "CUPSD_PID=<pid>", and on its last line
# the folder the PDFs of this user's jobs go to. Ends with 77 and a reason on
# stderr when that cannot be had here (no CUPS, no cups-pdf, no rights).
set -u
queue="${TARNIVO_PDF_QUEUE:-PDF}"
owner="${1:-$PPID}"
skip() { echo "SKIP: $*" >&2; exit 77; }

command -v cupsd >/dev/null || skip "CUPS is not installed (package cups)"
command -v lpadmin >/dev/null || skip "lpadmin is missing (package cups-client)"
[ -x /usr/lib/cups/backend/cups-pdf ] || skip "the cups-pdf backend is not installed (package printer-driver-cups-pdf)"
ppd=""
for p in /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd; do
  [ -f "$p" ] && { ppd="$p"; break; }
done
[ -n "$ppd" ] || skip "no cups-pdf PPD found"
# cupsd runs the cups-pdf backend (mode 0700, root's) only when it runs as root.
[ "$(id -u)" -eq 0 ] || skip "a scheduler of its own can run the cups-pdf backend only as root"
getent group lp >/dev/null || skip "no group lp for the scheduler's filters"

dir="$(mktemp -d "${TMPDIR:-/tmp}/tarnivo-cups.XXXXXX")" || skip "no temporary folder"
mkdir -p "$dir/etc/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log"
chmod 755 "$dir"
chgrp lp "$dir/spool" "$dir/spool/tmp" "$dir/cache" "$dir/state"
chmod 770 "$dir/spool" "$dir/spool/tmp" "$dir/cache" "$dir/state"
socket="$dir/cups.sock"
cat >"$dir/cupsd.conf" <<CONF
Listen $socket
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
CONF

cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/log/stderr" 2>&1 &
cupsd_pid=$!
# The scheduler and its folder go with the test, however it ends.
(
  while kill -0 "$owner" 2>/dev/null && kill -0 "$cupsd_pid" 2>/dev/null; do sleep 1; done
  kill "$cupsd_pid" 2>/dev/null
  for _ in $(seq 1 50); do kill -0 "$cupsd_pid" 2>/dev/null || break; sleep 0.1; done
  rm -rf "$dir"
) </dev/null >/dev/null 2>&1 &

export CUPS_SERVER="$socket"
running() { lpstat -r 2>/dev/null | grep -q "is running"; }
for _ in $(seq 1 50); do
  running && break
  sleep 0.2
done
running || { kill "$cupsd_pid" 2>/dev/null; skip "a scheduler of its own does not answer: $(cat "$dir/log/stderr" "$dir/log/error_log" 2>/dev/null | tail -n 3)"; }

lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd" 2>/dev/null || { kill "$cupsd_pid"; skip "the queue $queue could not be made"; }
lpadmin -d "$queue" 2>/dev/null || { kill "$cupsd_pid"; skip "the queue $queue could not be made the default"; }

echo "CUPS_SERVER=$socket"
echo "CUPSD_PID=$cupsd_pid"
# Where cups-pdf writes: its "Out" setting with ${HOME} as the job owner's home.
out='${HOME}/PDF'
conf=/etc/cups/cups-pdf.conf
[ -f "$conf" ] && line="$(sed -n 's/^[[:space:]]*Out[[:space:]]\+//p' "$conf" | tail -n 1)" && [ -n "$line" ] && out="$line"
owner_home="$(getent passwd "$(id -un)" | cut -d: -f6)"
echo "${out//\$\{HOME\}/$owner_home}"
