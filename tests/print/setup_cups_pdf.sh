#!/usr/bin/env bash
# Makes the cups-pdf queue "PDF" the default print queue of a running CUPS,
# starting the scheduler when it is not running. Prints the folder the PDFs
# of this user's jobs go to on its last line. Ends with 77 and a reason on
# stderr when that cannot be had here (no CUPS, no cups-pdf, no rights).
set -u
queue="${TARNIVO_PDF_QUEUE:-PDF}"
skip() { echo "SKIP: $*" >&2; exit 77; }

command -v cupsd >/dev/null || skip "CUPS is not installed (package cups)"
command -v lpadmin >/dev/null || skip "lpadmin is missing (package cups-client)"
[ -x /usr/lib/cups/backend/cups-pdf ] || skip "the cups-pdf backend is not installed (package printer-driver-cups-pdf)"
ppd=""
for p in /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd; do
  [ -f "$p" ] && { ppd="$p"; break; }
done
[ -n "$ppd" ] || skip "no cups-pdf PPD found"

running() { lpstat -r 2>/dev/null | grep -q "is running"; }
if ! running; then
  [ "$(id -u)" -eq 0 ] || skip "the CUPS scheduler is not running and starting it needs root"
  # In a container without an init system cupsd is started by hand; it
  # puts itself in the background.
  cupsd >/dev/null 2>&1 || skip "cupsd could not start"
  for _ in $(seq 1 50); do
    running && break
    sleep 0.2
  done
  running || skip "cupsd started but does not answer"
fi

if ! lpstat -p "$queue" >/dev/null 2>&1; then
  lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd" 2>/dev/null || skip "the queue $queue could not be made"
fi
cupsenable "$queue" 2>/dev/null
cupsaccept "$queue" 2>/dev/null
if [ "$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')" != "$queue" ]; then
  lpadmin -d "$queue" 2>/dev/null || skip "the queue $queue could not be made the default"
fi

# Where cups-pdf writes: its "Out" setting with ${HOME} as the job owner's home.
out='${HOME}/PDF'
conf=/etc/cups/cups-pdf.conf
[ -f "$conf" ] && line="$(sed -n 's/^[[:space:]]*Out[[:space:]]\+//p' "$conf" | tail -n 1)" && [ -n "$line" ] && out="$line"
owner_home="$(getent passwd "$(id -un)" | cut -d: -f6)"
echo "${out//\$\{HOME\}/$owner_home}"
