#!/usr/bin/python3
"""The viewer on a scaled screen (run with QT_SCALE_FACTOR set): a one-pixel
checkerboard opened at 100 % shows on the screen one screen pixel for each
picture pixel, read back from a screenshot. VIEWERSCALE_SHOT keeps the
screenshot where it names."""
import os
import struct
import subprocess
import sys

import pyatspi

from check_atspi_common import by_description, by_name, check, failures, find_app, thumbnailed_cell, wait_for

HOME = sys.argv[1]
WIDTH, HEIGHT = 64, 48
SHOT = os.environ.get("VIEWERSCALE_SHOT") or os.path.join(HOME, "viewerscale.png")
SCALE = float(os.environ.get("QT_SCALE_FACTOR", "1"))


def colour(x, y):
    """Picture pixel (x, y): black and white squares one pixel wide, with a red
    column and a blue row to mark the corner, so a shift shows too."""
    if x == 0:
        return (255, 0, 0)
    if y == 0:
        return (0, 0, 255)
    return (255, 255, 255) if (x + y) % 2 else (0, 0, 0)


def write_bmp(path):
    stride = (WIDTH * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(HEIGHT)):  # bottom-up
        row = b"".join(bytes((b, g, r)) for r, g, b in (colour(x, y) for x in range(WIDTH)))
        rows += row + b"\0" * (stride - WIDTH * 3)
    header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + header + rows)


def on_screen(v):
    """The accessibility bus gives logical coordinates; the screen has device
    pixels."""
    return int(round(v * SCALE))


def click(node, button):
    ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(on_screen(ext.x + ext.width / 2), on_screen(ext.y + ext.height / 3), button)


def screen_pixels(x, y, w, h):
    """{(x, y): (r, g, b)} of a fresh screenshot's rectangle."""
    subprocess.run(["import", "-window", "root", SHOT], check=True)
    out = subprocess.run(["convert", SHOT, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                          "txt:-"], capture_output=True, text=True).stdout
    got = {}
    for line in out.splitlines()[1:]:
        where, rest = line.split(":", 1)
        px, py = (int(v) for v in where.split(","))
        values = rest.split("(")[1].split(")")[0].split(",")
        got[(px, py)] = tuple(int(float(v)) for v in values[:3])
    return got


write_bmp(os.path.join(HOME, "checker.bmp"))
app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)

node = by_name(app, HOME, "table cell")
check(node is not None, "no tree node for the home folder")
form = None
if node is not None:
    click(node, "b1c")
    panel = by_description(app, "StatusBar2.Panel2")
    wait_for(lambda: panel.name == HOME + "/" or None)
    check(panel.name == HOME + "/", "the home folder did not open")
    cell = thumbnailed_cell(app, "checker.bmp")
    if cell is not None:
        for attempt in range(5):
            click(cell, "b1d")
            form = wait_for(lambda: by_description(app, "PictureForm"), timeout=3)
            if form is not None:
                break
        check(form is not None, "no PictureForm after the double-click")

if form is not None:
    path = os.path.join(HOME, "checker.bmp")
    wait_for(lambda: form.name == path or None)
    box = by_description(form, "PicDest")
    check(box is not None, "no PicDest in the viewer")
    if box is not None:
        ext = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print("PicDest at %d,%d, %d x %d on the bus; scale %g" % (ext.x, ext.y, ext.width, ext.height, SCALE))
        # At a fractional scale a logical position may fall between two
        # screen pixels: the picture starts at the one either side.
        sx, sy = int(ext.x * SCALE), int(ext.y * SCALE)
        last = {}

        def shows_picture():
            got = screen_pixels(sx - 1, sy - 1, WIDTH + 3, HEIGHT + 3)
            for dy in (1, 2, 0):
                for dx in (1, 2, 0):
                    last.clear()
                    last.update({(x - dx, y - dy): c for (x, y), c in got.items()})
                    if all(last.get((x, y)) == colour(x, y) for y in range(HEIGHT) for x in range(WIDTH)):
                        return True
            last.clear()
            last.update({(x - 1, y - 1): c for (x, y), c in got.items()})
            return None

        wait_for(shows_picture)
        wrong = [(x, y) for y in range(HEIGHT) for x in range(WIDTH) if last.get((x, y)) != colour(x, y)]
        check(not wrong, "%d of %d screen pixels from %d,%d are not the picture's (first %r: %r, not %r)"
              % (len(wrong), WIDTH * HEIGHT, sx, sy, wrong[:1], last.get(wrong[0]) if wrong else None,
                 colour(*wrong[0]) if wrong else None))
        # The next screen pixels are no longer the picture's: one picture
        # pixel took one screen pixel, not two.
        check(last.get((WIDTH, 1)) != colour(WIDTH - 1, 1) or last.get((WIDTH, 2)) != colour(WIDTH - 1, 2),
              "the picture goes on past %d screen pixels" % WIDTH)

for f in failures:
    print("FAIL: " + f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
