#!/usr/bin/python3
"""The open folder follows other programs, and a second start hands over a
file: a picture copied into the open folder by cp gets its cell (polled for,
the time it took printed), and `tarnivo FILE` started while the program runs
ends at once and opens the running program's viewer on that file."""
import os
import shutil
import struct
import subprocess
import sys
import time

from check_atspi_common import by_description, check, click_folder_node, failures, find_app, wait_for, walk

HOME = sys.argv[1]
PID = int(sys.argv[2])
PROGRAM = os.readlink("/proc/%d/exe" % PID)
WORK = os.path.dirname(HOME)


def write_bmp(path, w, h):
    stride = (w * 3 + 3) & ~3
    rows = b"".join(bytes((x * 5 & 255, y * 7 & 255, 90)) for y in range(h) for x in range(w))
    rows = b"".join(rows[y * w * 3:(y + 1) * w * 3] + b"\0" * (stride - w * 3) for y in range(h))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + header + rows)


def cell(grid, name):
    return next((n for n in walk(grid) if n.description.startswith("gazounamebox(") and n.name == name), None)


app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)

panel = click_folder_node(app, HOME)
check(panel is not None and panel.name == HOME + "/", "the home folder did not open")
if panel is not None:
    grid = by_description(app, "SSPanel2")
    source = os.path.join(WORK, "outside.bmp")
    write_bmp(source, 48, 32)
    wait_for(lambda: cell(grid, "b.bmp"))
    started = time.time()
    subprocess.run(["cp", source, os.path.join(HOME, "copied.bmp")], check=True)
    found = wait_for(lambda: cell(grid, "copied.bmp"), timeout=20)
    check(found is not None, "the copied file got no cell")
    if found is not None:
        print("the copied file's cell showed after %.2f s" % (time.time() - started))
    count = by_description(app, "StatusBar2.Panel4")
    # a.jpg, b.bmp, c.gif and the copy
    check(wait_for(lambda: count.name == "4" or None) is not None, "the count shows %r, not 4" % count.name)
    os.remove(os.path.join(HOME, "b.bmp"))
    check(wait_for(lambda: cell(grid, "b.bmp") is None, timeout=20) is not None,
          "the deleted file's cell stayed")
    check(wait_for(lambda: count.name == "3" or None) is not None, "the count shows %r, not 3" % count.name)

    # A second start with a picture.
    picture = os.path.join(HOME, "handed.bmp")
    write_bmp(picture, 60, 40)
    second = subprocess.run([PROGRAM, picture], env=os.environ, timeout=60, capture_output=True)
    check(second.returncode == 0, "the second start ended with %d" % second.returncode)
    form = wait_for(lambda: by_description(app, "PictureForm"), timeout=20)
    check(form is not None, "the handed file opened no viewer")
    if form is not None:
        wait_for(lambda: form.name == picture or None)
        check(form.name == picture, "the viewer shows %r, not the handed file" % form.name)
    check(os.kill(PID, 0) is None, "the running program ended")

for f in failures:
    print("FAIL: " + f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
