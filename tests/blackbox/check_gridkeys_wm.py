#!/usr/bin/python3
"""The main window from the keyboard alone, under a window manager, with real
key presses (xdotool): the tree steps to the home folder and Enter opens it,
Tab goes to the grid, the arrows, Home and End step its current cell (the
status line follows), Enter opens the viewer on it, Alt+F4 closes the viewer
and Ctrl+Q ends the program. With TARNIVO_SHOT set, the screen with the grid's
focus frame is saved there."""
import os
import struct
import subprocess
import sys
import time

import pyatspi

from check_atspi_common import act, by_description, by_name, check, failures, find_app, wait_for

HOME = sys.argv[1]
PID = int(sys.argv[2])

NAMES = ["fallsbythewater_2560x1440.bmp", "fallsbythewater_1920x1080.bmp", "harbour_at_dusk_panorama.bmp",
         "meadow.bmp", "zz_last_light_over_the_bay.bmp"]


def write_bmp(path, w, h, tint):
    stride = (w * 3 + 3) & ~3
    rows = b""
    for y in range(h):
        row = b"".join(bytes(((x * 3 + tint) & 255, (y * 4) & 255, (tint * 2) & 255)) for x in range(w))
        rows += row + b"\0" * (stride - w * 3)
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + header + rows)


for k, name in enumerate(NAMES):
    write_bmp(os.path.join(HOME, name), 120, 80, 40 * k)
# run_atspi.sh leaves a.jpg, b.bmp and c.gif there too.
LISTING = sorted(NAMES + ["a.jpg", "b.bmp", "c.gif"])


def xdo(*args):
    return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True, timeout=30)


def key(*names):
    for n in names:
        xdo("key", "--clearmodifiers", n)


def focused(node):
    try:
        return node.getState().contains(pyatspi.STATE_FOCUSED)
    except Exception:
        return False


def status_name(app):
    panel = by_description(app, "StatusBar1.Panel2")
    return panel.name if panel is not None else ""


def status_is(app, name):
    return wait_for(lambda: status_name(app).startswith(name + "│") or None, timeout=10) is not None


app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)

found = wait_for(lambda: xdo("search", "--onlyvisible", "--name", "^Tarnivo$").stdout.split() or None, timeout=20)
check(found is not None, "xdotool found no window Tarnivo")
if found:
    main_id = found[0]
    xdo("windowactivate", "--sync", main_id)
    tree = by_description(app, "TreeView1")
    if not wait_for(lambda: focused(tree) or None, timeout=5):
        # The first focus may sit elsewhere: Tab round to the tree.
        for _ in range(6):
            key("Tab")
            if wait_for(lambda: focused(tree) or None, timeout=2):
                break
    check(focused(tree), "the tree did not get the keyboard focus")

    # The roots are "/" and the home folder: step down to the second, open it.
    panel2 = by_description(app, "StatusBar2.Panel2")
    key("Home", "Down", "Return")
    opened = wait_for(lambda: panel2.name == HOME + "/" or None, timeout=15)
    check(opened is not None, "Enter on the tree's home node did not open it (panel 2: %r)" % panel2.name)

    shot = os.environ.get("TARNIVO_SHOT")
    if shot:
        # For the picture only: thumbnails in the frames. The check itself
        # opens a cell whose thumbnail is not made.
        make = by_name(app, "ｻﾑﾈｲﾙ作成 (現ﾌｫﾙﾀﾞ)")
        if make is not None:
            act(make)
            time.sleep(4)
            # The progress window lists the two files that are no pictures.
            close = by_name(app, "閉じる", "push button")
            if close is not None:
                act(close)
                time.sleep(1)
        xdo("windowactivate", "--sync", main_id)
        if not wait_for(lambda: focused(tree) or None, timeout=3):
            tree.queryComponent().grabFocus()
    key("Tab")
    grid = by_description(app, "SSPanel2")
    # The first key press on the grid takes the first cell.
    key("Down")
    check(status_is(app, LISTING[1]) or status_is(app, LISTING[0]), "Down in the grid: status %r" % status_name(app))
    key("Home")
    if not check(status_is(app, LISTING[0]), "Home: status %r" % status_name(app)):
        # The grid does not answer its keys: the rest would only time out.
        for f in failures:
            print("FAIL: " + f)
        sys.exit(1)
    key("Down", "Down")
    check(status_is(app, LISTING[2]), "Down twice: status %r" % status_name(app))
    key("End")
    check(status_is(app, LISTING[-1]), "End: status %r" % status_name(app))
    key("Up")
    check(status_is(app, LISTING[-2]) or status_is(app, LISTING[-1]), "Up: status %r" % status_name(app))
    key("End")
    check(status_is(app, LISTING[-1]), "End again: status %r" % status_name(app))
    # Typed letters find a name.
    key("h", "a", "r")
    check(status_is(app, "harbour_at_dusk_panorama.bmp"), "typing har: status %r" % status_name(app))
    key("End")
    check(status_is(app, LISTING[-1]), "End after typing: status %r" % status_name(app))

    if shot:
        time.sleep(0.5)
        subprocess.run(["import", "-window", "root", shot], timeout=60)

    # Enter opens the viewer on the current cell, whose thumbnail is not made.
    key("Return")
    path = os.path.join(HOME, LISTING[-1])
    form = wait_for(lambda: by_description(app, "PictureForm"), timeout=15)
    check(form is not None, "no viewer after Enter")
    if form is not None:
        check(wait_for(lambda: form.name == path or None, timeout=10) is not None,
              "the viewer's caption is %r, not %r" % (form.name, path))
        viewer = wait_for(lambda: xdo("search", "--onlyvisible", "--name", "^" + path + "$").stdout.split() or None)
        check(viewer is not None, "xdotool found no viewer window")
        if viewer:
            xdo("windowactivate", "--sync", viewer[0])
            key("alt+F4")
            gone = wait_for(lambda: not xdo("search", "--onlyvisible", "--name", "^" + path + "$").stdout.split()
                            or None, timeout=10)
            check(gone is not None, "Alt+F4 did not close the viewer")

    # Ctrl+Q is the exit command.
    xdo("windowactivate", "--sync", main_id)
    key("ctrl+q")

    def ended():
        try:
            os.kill(PID, 0)
        except OSError:
            return True
        with open("/proc/%d/stat" % PID) as f:
            return f.read().split()[2] == "Z" or None

    check(wait_for(ended, timeout=20) is not None, "Ctrl+Q did not end the program")

for f in failures:
    print("FAIL: " + f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
