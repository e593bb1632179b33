#!/usr/bin/python3
"""Under a window manager that draws frames (openbox), the main window of a
first start (nothing stored) is centred on the screen with its frame, not
with its client area, and stays there."""
import sys
import time

from check_atspi_common import check, failures, find_app, wait_for
import x11_windows as x11

HOME, PID = sys.argv[1], int(sys.argv[2])
SCREEN = (1280, 1024)


def main_window():
    for w in x11.windows_named("Tarnivo"):
        if x11.transient_for(w) is None:
            return w
    return None


def centred(frame):
    x, y, w, h = frame
    return abs(x - (SCREEN[0] - w) // 2) <= 1 and abs(y - (SCREEN[1] - h) // 2) <= 1


app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)

window = wait_for(main_window)
check(window is not None, "no X window for the main window (client windows %r, window manager %r)"
      % ([(hex(w), x11.name(w)) for w in x11.stacking()], x11.window_manager()))
if window is not None:
    frame = wait_for(lambda: x11.frame_geometry(window), 10)
    check(frame is not None and frame[3] > x11.client_geometry(window)[3], "the window manager gave no frame")
    if frame is not None:
        check(wait_for(lambda: centred(x11.frame_geometry(window)), 10) is not None,
              "the frame %r is not centred on the screen %r" % (x11.frame_geometry(window), SCREEN))
        time.sleep(1)
        check(centred(x11.frame_geometry(window)), "the frame moved off the centre: %r" % (x11.frame_geometry(window),))

if failures:
    for f in failures:
        print("FAIL:", f)
    sys.exit(1)
print("ok")
