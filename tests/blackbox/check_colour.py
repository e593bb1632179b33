#!/usr/bin/python3
"""Colour profiles in the real program: a JPEG whose red patch is stored in
ProPhoto RGB (made by ImageMagick) is shown converted to the screen's
colours (sRGB: Xvfb announces no profile) in the viewer and in its
thumbnail, read back from a screenshot of the screen."""
import os
import re
import subprocess
import sys

import pyatspi

from check_atspi_common import by_description, check, click_folder_node, failures, find_app, thumbnailed_cell, wait_for

HOME = sys.argv[1]
ICC = "/usr/share/color/icc/colord/"
WIDTH, HEIGHT = 96, 64
WANT = (254, 0, 0)
CHART = os.path.join(HOME, "prophoto.jpg")

subprocess.run(["convert", "-size", "%dx%d" % (WIDTH, HEIGHT), "xc:rgb(255,0,0)", "-profile", ICC + "sRGB.icc",
                "-profile", ICC + "ProPhotoRGB.icc", "-quality", "100", CHART], check=True)


def screen_pixel(x, y):
    shot = os.path.join(HOME, "..", "screen.png")
    subprocess.run(["import", "-window", "root", shot], check=True)
    out = subprocess.run(["convert", shot, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                         check=True, capture_output=True, text=True).stdout
    m = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1])
    return tuple(int(v) for v in m.groups()) if m else None


def near(got, want, levels):
    return got is not None and all(abs(a - b) <= levels for a, b in zip(got, want))


app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)

panel = click_folder_node(app, HOME)
check(panel is not None, "the home folder did not open")
if panel is not None:
    cell = thumbnailed_cell(app, "prophoto.jpg")
    if cell is not None:
        ext = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # The middle of the thumbnail's frame, above the caption.
        x, y = ext.x + ext.width // 2, ext.y + ext.height // 3
        got = wait_for(lambda: (lambda p: p if near(p, WANT, 3) else None)(screen_pixel(x, y)), timeout=10)
        check(got is not None, "the thumbnail's red is %r, not within 3 of %r" % (screen_pixel(x, y), WANT))
        form = None
        for attempt in range(5):
            pyatspi.Registry.generateMouseEvent(x, y, "b1d")
            form = wait_for(lambda: by_description(app, "PictureForm"), timeout=3)
            if form is not None:
                break
        check(form is not None, "no PictureForm after the double-click")
        if form is not None:
            box = wait_for(lambda: by_description(form, "PicDest"))
            check(box is not None, "no PicDest in the viewer")
            if box is not None:
                b = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                bx, by_ = b.x + b.width // 2, b.y + b.height // 2
                got = wait_for(lambda: (lambda p: p if near(p, WANT, 3) else None)(screen_pixel(bx, by_)),
                               timeout=10)
                check(got is not None,
                      "the viewer's red is %r, not within 3 of %r" % (screen_pixel(bx, by_), WANT))

for f in failures:
    print("FAIL: " + f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
