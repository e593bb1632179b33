#!/usr/bin/python3
"""Today's picture kinds from outside: a folder of PNG, .JPEG, WebP, TIFF and
SVG files lists only its classic pictures until "他の画像形式も表示する" is
ticked on the settings dialog's caption page; then the folder is read again,
and a thumbnail run makes a row for each new kind, upright and of its size
(read back from the catalog file). A screenshot of the grid is kept where
OTHERKINDS_SHOT says."""
import os
import sqlite3
import struct
import subprocess
import sys
import time
import zlib

import pyatspi
from check_atspi_common import act, by_description, by_name, check, click_folder_node, failures, find_app, wait_for, walk, window

HOME, PID = sys.argv[1], int(sys.argv[2])
SHOT = os.environ.get("OTHERKINDS_SHOT")


def png(path, w, h, rgb):
    """A plain 8-bit RGB PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes(rgb) * w for _ in range(h))
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)


# What each new file should be catalogued as: its picture size.
expected = {"d.png": (120, 80)}
png(os.path.join(HOME, "d.png"), 120, 80, (30, 160, 60))
open(os.path.join(HOME, "g.svg"), "w").write(
    "<svg xmlns='http://www.w3.org/2000/svg' width='90' height='60'>"
    "<circle cx='45' cy='30' r='25' fill='#c03020'/></svg>")
expected["g.svg"] = (90, 60)
for name, size in (("e.webp", (100, 70)), ("h.tif", (64, 96)), ("f.JPEG", (80, 120))):
    made = subprocess.run(["convert", "-size", "%dx%d" % size, "gradient:#2050d0-#f0c020",
                           os.path.join(HOME, name)], capture_output=True)
    if made.returncode == 0:
        expected[name] = size

app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)

panel = click_folder_node(app, HOME)
count = by_description(app, "StatusBar2.Panel4")
check(panel is not None and count is not None, "no tree node or count panel for the home folder")
if count is not None:
    # b.bmp, a.jpg and c.gif: the classic kinds alone.
    check(wait_for(lambda: count.name == "3", 5), "with the other kinds off the count reads %r" % count.name)

act(by_name(app, "設 定"))
dialog = wait_for(lambda: window(app, "環境設定", "dialog"))
if check(dialog is not None, "設 定 showed no window 環境設定"):
    tab = next((t for t in walk(dialog) if t.getRoleName() == "page tab" and t.name == "画像情報表示"), None)
    check(tab is not None, "no page 画像情報表示")
    if tab is not None:
        tab.queryAction().doAction(0)
    box = wait_for(lambda: by_description(dialog, "OtherKinds"))
    if check(box is not None, "no 他の画像形式も表示する on the page"):
        check(box.name == "他の画像形式も表示する", "the box reads %r" % box.name)
        rotate = by_description(dialog, "ExifRotate")
        check(rotate is not None and rotate.getState().contains(pyatspi.STATE_CHECKED),
              "Exif の向きに従って回転する is not there, ticked")
        box.queryAction().doAction(0)
        want = str(3 + len(expected))
        check(wait_for(lambda: count.name == want, 10),
              "with the other kinds on the count reads %r, not %s" % (count.name, want))
    by_description(dialog, "Command2").queryAction().doAction(0)
    wait_for(lambda: None if window(app, "環境設定", "dialog") else True, 5)

# The current folder's thumbnails, as the toolbar's button makes them.
act(by_description(app, "btnThumbSakusei"))
catalog = os.path.join(os.environ["XDG_DATA_HOME"], "Tarnivo", "PicFile.mdb")


def rows():
    try:
        db = sqlite3.connect("file:%s?mode=ro" % catalog, uri=True, timeout=1)
        got = {r[0]: (r[1], r[2]) for r in db.execute('SELECT "File名", "画像Width", "画像Height" FROM "画像TBL"')}
        db.close()
        return got
    except sqlite3.Error:
        return {}


def all_made():
    got = rows()
    return got if all(name in got for name in expected) else None


made = wait_for(all_made, 30)
check(made is not None, "the run made rows for %r only" % sorted(rows()))
for name, size in expected.items():
    if made and name in made:
        check(made[name] == size, "%s is catalogued at %r, not %r" % (name, made[name], size))
# The run lists the two classic files that are no pictures; its window goes
# when "閉じる" is pressed, so the grid shows whole.
close = wait_for(lambda: next((n for n in walk(app) if n.name == "閉じる" and n.getRoleName() == "push button"
                               and n.getState().contains(pyatspi.STATE_SHOWING)), None), 5)
if close is not None:
    close.queryAction().doAction(0)
time.sleep(1)
shot = SHOT or os.path.join(HOME, "otherkinds.png")
subprocess.run(["import", "-window", "root", shot], check=True)

for f in failures:
    print("FAIL: " + f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
