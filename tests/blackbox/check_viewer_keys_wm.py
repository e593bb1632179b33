#!/usr/bin/python3
"""The viewer driven with real key presses and wheel turns (xdotool, through
the X server) under a window manager (openbox): stepped with Space,
BackSpace, PageDown, PageUp, Home and End, zoomed with +, -, 1, F and
Ctrl+wheel, stepped with the wheel, full screen with F11 and out with Esc,
closed with Esc. A picture larger than the 1280 x 1024 screen opens with its
frame, close button included, on the screen. With TARNIVO_SHOTS set to a
folder the screen is saved there at the steps worth seeing."""
import os
import struct
import subprocess
import sys
import time

import pyatspi

from check_atspi_common import by_description, centre, check, click_folder_node, failures, find_app, showing, thumbnailed_cell, wait_for
import x11_windows as x11

HOME = sys.argv[1]
SCREEN = (1280, 1024)
SHOTS = os.environ.get("TARNIVO_SHOTS")
PICTURES = {"p1.bmp": (96, 64), "p2.bmp": (40, 30), "p3.bmp": (1600, 1300)}


def write_bmp(path, w, h):
    stride = (w * 3 + 3) & ~3
    bands = []
    for band in range(8):
        row = b"".join(bytes(((x // 40 * 50 + band * 30) & 255, (x * 3) & 255, (band * 70 + 60) & 255))
                       for x in range(w))
        bands.append(row + b"\0" * (stride - w * 3))
    rows = b"".join(bands[(y * 8) // h] for y in range(h))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + header + rows)


# Only these pictures: the undecodable ones run_atspi.sh leaves would stop a
# step with a message.
for name in ("a.jpg", "b.bmp", "c.gif"):
    try:
        os.remove(os.path.join(HOME, name))
    except OSError:
        pass
for name, (w, h) in PICTURES.items():
    write_bmp(os.path.join(HOME, name), w, h)


def path_of(name):
    return os.path.join(HOME, name)


def xdo(*args):
    subprocess.run(["xdotool", *args], check=False, timeout=20)


def shot(name):
    if SHOTS:
        time.sleep(0.5)
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name)], check=False, timeout=30)


def viewer_window():
    for w in x11.stacking():
        n = x11.name(w)
        if n and n.startswith(HOME + "/p"):
            return w
    return None


def on_screen(frame):
    x, y, w, h = frame
    return x >= 0 and y >= 0 and x + w <= SCREEN[0] and y + h <= SCREEN[1]


def pixels_differing(window, name):
    """How many pixels of the window's client area differ from the picture."""
    shown = os.path.join(HOME, "..", "shown.png")
    subprocess.run(["import", "-window", hex(window), shown], check=False, timeout=30)
    run = subprocess.run(["compare", "-metric", "AE", shown, path_of(name), "null:"], capture_output=True,
                         text=True, timeout=30)
    return run.stderr.strip()


def same_pixels(window, name):
    return pixels_differing(window, name) == "0"


def box_size(form):
    box = by_description(form, "PicDest")
    if box is None:
        return None
    ext = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return ext.width, ext.height


def expect(form, keys, name, size, what):
    """Sends keys, then waits for the caption and PicDest's size."""
    for k in keys:
        xdo("key", k)
    wanted = path_of(name)
    ok = wait_for(lambda: (form.name == wanted and (size is None or box_size(form) == size)) or None, 10)
    check(ok is not None, "%s: the viewer shows %r at %r, not %r at %r" % (what, form.name, box_size(form),
                                                                              wanted, size))


def large_on_screen(form, what):
    """Larger than the screen: the frame on the screen, the rest scrolls."""
    window = wait_for(viewer_window)
    frame = wait_for(lambda: x11.frame_geometry(window), 10) if window else None
    check(frame is not None, "%s: no frame for the viewer" % what)
    if frame is not None:
        check(wait_for(lambda: on_screen(x11.frame_geometry(window)) or None, 10) is not None,
              "%s: the frame %r of the large picture is not inside the screen %r" % (what, x11.frame_geometry(window), SCREEN))
        check(x11.frame_geometry(window)[3] > x11.client_geometry(window)[3], "%s: the window manager drew no frame" % what)
    check(wait_for(lambda: showing(by_description(form, "VScroll1")) or None, 5) is not None,
          "%s: no VScroll1 on the large picture" % what)


app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)

panel = click_folder_node(app, HOME)
check(panel is not None and panel.name == HOME + "/", "the home folder did not open")
form = None
if panel is not None:
    cell = thumbnailed_cell(app, "p3.bmp")
    if cell is not None:
        ext = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y = ext.x + ext.width // 2, ext.y + ext.height // 3
        for attempt in range(5):
            xdo("mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1")
            form = wait_for(lambda: (lambda f: f if f is not None and showing(f) else None)(by_description(app, "PictureForm")), timeout=3)
            if form is not None:
                break
        check(form is not None, "no PictureForm after the double-click")

if form is not None:
    expect(form, [], "p3.bmp", (1600, 1300), "opened")
    window = wait_for(viewer_window)
    check(window is not None, "no X window for the viewer")
    # The keys go where the window manager's focus is: the viewer's.
    if window is not None:
        xdo("windowactivate", "--sync", str(window))
    large_on_screen(form, "opened")
    shot("viewer-large.png")

    xdo("key", "f")
    fitted = wait_for(lambda: (lambda s: s if s and s[0] < 1600 and s[1] <= SCREEN[1] else None)(box_size(form)), 10)
    check(fitted is not None, "F did not fit the large picture: PicDest %r" % (box_size(form),))
    if window is not None:
        check(wait_for(lambda: on_screen(x11.frame_geometry(window)) or None, 10) is not None,
              "the fitted frame %r is off the screen" % (x11.frame_geometry(window),))
    shot("viewer-fit.png")
    # Full screen shows the fitted picture on black; F11 gives back the window.
    xdo("key", "F11")
    if window is not None:
        check(wait_for(lambda: (x11.client_geometry(window) == (0, 0) + SCREEN) or None, 10) is not None,
              "F11: the viewer's client area is %r" % (x11.client_geometry(window),))
        check(box_size(form) == fitted, "F11 changed the fitted picture to %r" % (box_size(form),))
    shot("viewer-fullscreen.png")
    xdo("key", "F11")
    if window is not None:
        check(wait_for(lambda: (x11.client_geometry(window)[2] < SCREEN[0] and on_screen(x11.frame_geometry(window))
                                and box_size(form) == fitted) or None, 10) is not None,
              "after F11 again the frame is %r, PicDest %r (fitted %r)" % (x11.frame_geometry(window), box_size(form), fitted))
    expect(form, ["1"], "p3.bmp", (1600, 1300), "1 (100 %)")

    expect(form, ["Home"], "p1.bmp", (96, 64), "Home")
    # From a picture with both bars to one that fits: the window shows the
    # picture alone, no piece of a bar is left drawn.
    window = viewer_window()
    if window is not None:
        check(wait_for(lambda: x11.client_geometry(window)[2:] == (96, 64) or None, 10) is not None,
              "the client area after Home is %r" % (x11.client_geometry(window),))
        differ = wait_for(lambda: same_pixels(window, "p1.bmp") or None, 5)
        check(differ is not None, "the viewer's client area is not the picture alone: %s pixels differ"
              % pixels_differing(window, "p1.bmp"))
    expect(form, ["space"], "p2.bmp", (40, 30), "Space")
    expect(form, ["BackSpace"], "p1.bmp", (96, 64), "BackSpace")
    expect(form, ["Next"], "p2.bmp", None, "PageDown")
    expect(form, ["Prior"], "p1.bmp", None, "PageUp")
    expect(form, ["End"], "p3.bmp", (1600, 1300), "End")
    large_on_screen(form, "End")
    expect(form, ["Home"], "p1.bmp", (96, 64), "Home again")
    expect(form, ["plus"], "p1.bmp", (120, 80), "+")
    expect(form, ["minus"], "p1.bmp", (96, 64), "-")

    # The wheel over a picture that fits steps; with Ctrl it zooms.
    box = by_description(form, "PicDest")
    if box is not None:
        bx, by_ = centre(box)
        xdo("mousemove", str(bx), str(by_))
        expect(form, [], "p1.bmp", None, "pointer over the picture")
        xdo("click", "5")
        expect(form, [], "p2.bmp", (40, 30), "wheel away")
        box = by_description(form, "PicDest")
        bx, by_ = centre(box)
        xdo("mousemove", str(bx), str(by_), "click", "4")
        expect(form, [], "p1.bmp", (96, 64), "wheel towards")
        box = by_description(form, "PicDest")
        bx, by_ = centre(box)
        xdo("mousemove", str(bx), str(by_), "keydown", "ctrl", "click", "4", "keyup", "ctrl")
        expect(form, [], "p1.bmp", (120, 80), "Ctrl+wheel towards")
        expect(form, ["1"], "p1.bmp", (96, 64), "1")

    # F11: the whole screen; Esc gives back the window, a second Esc closes it.
    xdo("key", "F11")
    window = viewer_window()
    whole = wait_for(lambda: (x11.client_geometry(window) == (0, 0) + SCREEN) or None, 10) if window else None
    check(whole is not None, "F11: the viewer's client area is %r" % (x11.client_geometry(window) if window else None,))
    xdo("key", "Escape")
    back = wait_for(lambda: (lambda g: g is not None and g[2] < SCREEN[0] or None)(x11.client_geometry(window)), 10)
    check(back is not None, "Esc did not leave full screen: %r" % (x11.client_geometry(window),))
    check(showing(form), "Esc in full screen closed the viewer")
    xdo("key", "Escape")
    check(wait_for(lambda: (not showing(form)) or None, 10) is not None, "Esc did not close the viewer")

for f in failures:
    print("FAIL: " + f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
