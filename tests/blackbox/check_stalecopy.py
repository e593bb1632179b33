#!/usr/bin/python3
"""Copies a stale cell from outside over the accessibility bus: b.bmp gets its
thumbnail (the toolbar's "作" button), is then changed outside the program
(another size, a later date) so its cell shows the stale mark, and is copied
with the toolbar's copy button into a folder typed with a doubled '/'. Shown
in that folder, the copy's cell must show the stale mark too (read back from
a screenshot), and its catalog row must keep the source row's date and size,
filed under the folder's one path. While it waits, the chooser is the main
window's dialog for the window system."""
import os
import sqlite3
import struct
import subprocess
import sys
import time

import pyatspi

from check_atspi_common import act, by_description, by_name, centre, check, click_folder_node, failures, find_app, showing, wait_for, walk

HOME = sys.argv[1]
DEST = os.path.join(HOME, "dest")
WORK = os.path.dirname(HOME)
STALE = (0, 128, 128)  # the stale mark's colour, GridStyle's StaleMarkColor
CAPTION_HEIGHT = 18  # 270 twips at 96 dpi


def finish():
    for f in failures:
        print("FAIL: " + f)
    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    sys.exit(1 if failures else 0)


def click(node):
    x, y = centre(node)
    pyatspi.Registry.generateMouseEvent(x, y, "b1c")


def bmp(side):
    row = b"\x00\x00\xff" * side
    row += b"\x00" * ((4 - len(row) % 4) % 4)
    pixels = row * side
    return (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) +
            struct.pack("<IiiHHIIiiII", 40, side, side, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + pixels)


def catalog():
    for root, _, files in os.walk(WORK):
        if "PicFile.mdb" in files:
            return os.path.join(root, "PicFile.mdb")
    return None


def row(folder, name):
    """(File日付, Fileサイズ, 画像Width) of the row of name under folder, or None."""
    path = catalog()
    if path is None:
        return None
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5)
    try:
        return db.execute('SELECT "File日付", "Fileサイズ", "画像Width" FROM "画像TBL" JOIN "DirTBL" '
                          'USING ("DirID") WHERE "Dir名" = ? AND "File名" = ?', (folder, name)).fetchone()
    except sqlite3.Error:
        return None
    finally:
        db.close()


def folders():
    path = catalog()
    if path is None:
        return []
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5)
    try:
        return [r[0] for r in db.execute('SELECT "Dir名" FROM "DirTBL"')]
    except sqlite3.Error:
        return []
    finally:
        db.close()


def cell(name):
    grid = by_description(app, "SSPanel2")
    for n in walk(grid):
        if n.description.startswith("gazounamebox(") and n.name == name:
            return n
    return None


def pixel(path, x, y):
    out = subprocess.run(["convert", path, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                         capture_output=True, text=True).stdout
    values = out.splitlines()[-1].split("(")[1].split(")")[0].split(",")
    return tuple(int(float(v)) for v in values[:3])


def frame_colour(name, shot):
    """The colour of the bottom of the cell's frame, below its small picture."""
    c = wait_for(lambda: cell(name))
    if c is None:
        return None
    e = c.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["import", "-window", "root", shot], check=True)
    return pixel(shot, e.x + e.width // 2, e.y + e.height - CAPTION_HEIGHT - 4)


def folder_shown(folder):
    panel = by_description(app, "StatusBar2.Panel2")
    return wait_for(lambda: panel.name == folder + "/", 10)


os.makedirs(DEST, exist_ok=True)
os.utime(os.path.join(HOME, "b.bmp"), (1500000000, 1500000000))
app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)
if not check(click_folder_node(app, HOME) is not None, "no tree node for the home folder"):
    finish()

# The thumbnail of the current folder, into the catalog.
make = by_description(app, "btnThumbSakusei") or by_name(app, "ｻﾑﾈｲﾙを作成します。(現ﾃﾞｨﾚｸﾄﾘ)")
if not check(make is not None, "no toolbar button btnThumbSakusei"):
    finish()
click(make)
made = wait_for(lambda: row(HOME + "/", "b.bmp"), 20)
if not check(made is not None and made[2] == 2, "b.bmp has no 2-pixel row in the catalog: %r" % (made,)):
    finish()
# The progress window stays with the files that failed (a.jpg, c.gif): "閉じる".
progress = wait_for(lambda: by_description(app, "MsgForm3"))
close = progress and wait_for(lambda: (lambda b: b if b is not None and showing(b) else None)(
    by_description(progress, "Command2")), 10)
if close:
    click(close)
    wait_for(lambda: None if showing(progress) else True, 5)
time.sleep(1)

# Changed outside: 3 x 3 pixels now, an hour later.
with open(os.path.join(HOME, "b.bmp"), "wb") as f:
    f.write(bmp(3))
later = time.time() + 3600
os.utime(os.path.join(HOME, "b.bmp"), (later, later))
# The home node again: the folder is listed anew (the node folds up).
click_folder_node(app, HOME)
time.sleep(1)
shot = os.path.join(WORK, "stale-source.png")
check(frame_colour("b.bmp", shot) == STALE, "the changed b.bmp does not show the stale mark at home")

b = cell("b.bmp")
click(b)
time.sleep(0.5)
check(b.getState().contains(pyatspi.STATE_SELECTED), "b.bmp is not selected")
button = by_description(app, "btnFileCopyto") or by_name(app, "ﾌｧｲﾙを ｺﾋﾟｰ します。")
if not check(button is not None, "no toolbar button btnFileCopyto"):
    finish()
click(button)
chooser = wait_for(lambda: (lambda d: d if d is not None and showing(d) else None)(by_description(app, "SelectDir")))
if not check(chooser is not None, "the folder chooser SelectDir did not show"):
    finish()
# For the window system the chooser is the main window's dialog (no task bar
# entry of its own): its WM_TRANSIENT_FOR names the main window.
tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout.splitlines()
ids = {title: l.split()[0] for l in tree for title in ("ファイルのコピー", "Tarnivo")
       if ('"%s": ("tarnivo"' % title) in l}
if check(len(ids) == 2, "the chooser's and the main window's X windows were not found: %r" % ids):
    transient = subprocess.run(["xprop", "-id", ids["ファイルのコピー"], "WM_TRANSIENT_FOR"],
                               capture_output=True, text=True).stdout
    check(transient.split()[-1:] == [ids["Tarnivo"]],
          "the chooser is transient for %r, not the main window %s" % (transient.strip(), ids["Tarnivo"]))
text1, ok = by_description(chooser, "Text1"), by_description(chooser, "Command1")
text1.queryEditableText().setTextContents(DEST + "//")
time.sleep(0.3)
click(ok)
report = wait_for(lambda: (lambda d: d if d is not None and showing(d) else None)(by_description(app, "MsgForm")))
if not check(report is not None, "MsgForm did not show"):
    finish()
done = wait_for(lambda: (lambda d: d if d is not None and showing(d) else None)(by_description(report, "Label2")))
check(done is not None and done.name == "完了！", "MsgForm does not show 完了！")
close = by_description(report, "Command1")
if close is not None:
    act(close)
wait_for(lambda: None if showing(report) else True, 5)
time.sleep(0.5)

source_row, copy_row = row(HOME + "/", "b.bmp"), row(DEST + "/", "b.bmp")
check(copy_row is not None, "the copy has no row under %s/: folders %r" % (DEST, folders()))
check(copy_row == source_row, "the copy's row %r is not the source row %r" % (copy_row, source_row))
check(not [d for d in folders() if "//" in d], "a folder row has a doubled '/': %r" % folders())

# The destination in the grid: its node under the home node, unfolded again.
click_folder_node(app, HOME)
time.sleep(0.5)
node = wait_for(lambda: by_name(app, "dest", "table cell"))
if check(node is not None, "no tree node for dest"):
    click(node)
    if check(folder_shown(DEST), "dest did not become the current folder"):
        time.sleep(1)
        shot = os.path.join(WORK, "stale-copy.png")
        got = frame_colour("b.bmp", shot)
        check(got == STALE, "the copy of the stale b.bmp shows %r, not the stale mark" % (got,))
finish()
