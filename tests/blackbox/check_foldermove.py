#!/usr/bin/python3
"""Stops a folder move from outside over the accessibility bus: the folder
pics (8,000 files) is moved with the tree's folder menu ("ﾌｫﾙﾀﾞの移動") to a
folder on another volume (a loop-mounted ext4 file system), and the progress window's "中断" is
pressed a moment later. Every original must stay, and a message must say how
many files reached the destination (as many as are there) and where they and
the originals are."""
import os
import re
import subprocess
import sys
import time

import pyatspi

from check_atspi_common import by_description, by_name, centre, check, click_folder_node, failures, find_app, showing, wait_for, walk

HOME = sys.argv[1]
PICS = os.path.join(HOME, "pics")
COUNT = 8000
XK_DOWN, XK_RETURN = 0xFF54, 0xFF0D


def finish(skipped=False):
    for f in failures:
        print("FAIL: " + f)
    if skipped:
        print("0 passed, 0 failed, 1 skipped")
        sys.exit(0)
    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    sys.exit(1 if failures else 0)


def click(node, button="b1c"):
    x, y = centre(node)
    pyatspi.Registry.generateMouseEvent(x, y, button)


def shown(find):
    return wait_for(lambda: (lambda d: d if d is not None and showing(d) else None)(find()))


def note():
    for n in walk(app):
        try:
            if "フォルダの移動を" in n.name and n.getRoleName() == "label":
                return n
        except Exception:
            pass
    return None


os.makedirs(PICS, exist_ok=True)
for i in range(COUNT):
    with open(os.path.join(PICS, "f%04d.jpg" % i), "wb") as f:
        f.write(b"picture %d " % i * 8)
# Another volume: a loop-mounted ext4 file system, where every copy waits for
# its disk as on a real one (a move across file systems syncs each copy).
WORK = os.path.dirname(HOME)
IMAGE, DEST = os.path.join(WORK, "volume.img"), os.path.join(WORK, "volume")
os.makedirs(DEST, exist_ok=True)
with open(IMAGE, "wb") as f:
    f.truncate(256 * 1024 * 1024)
made = subprocess.run(["mkfs.ext4", "-q", "-F", IMAGE], capture_output=True).returncode == 0
if not made or subprocess.run(["mount", "-o", "loop", IMAGE, DEST], capture_output=True).returncode != 0:
    print("SKIP: no loop-mounted volume can be made here (mkfs.ext4 and mount -o loop, as root)")
    finish(skipped=True)
try:
    app = find_app()
    if app is None:
        print("FAIL: the program did not appear on the accessibility bus")
        sys.exit(1)
    if not check(click_folder_node(app, HOME) is not None, "no tree node for the home folder"):
        finish()
    node = wait_for(lambda: by_name(app, "pics", "table cell"))
    if not check(node is not None, "no tree node for pics"):
        finish()
    # The folder menu by a right-click; its third item, "ﾌｫﾙﾀﾞの移動", by the
    # keys (the popup is not on the bus while it is up).
    click(node, "b3c")
    time.sleep(1.0)
    for _ in range(3):
        pyatspi.Registry.generateKeyboardEvent(XK_DOWN, None, pyatspi.KEY_SYM)
        time.sleep(0.2)
    pyatspi.Registry.generateKeyboardEvent(XK_RETURN, None, pyatspi.KEY_SYM)
    chooser = shown(lambda: by_description(app, "SelectDir"))
    if not check(chooser is not None, "the folder chooser SelectDir did not show"):
        finish()
    label1 = by_description(chooser, "Label1")
    check(label1 is not None and label1.name == PICS, "the chooser's Label1 reads %r" % (label1 and label1.name))
    by_description(chooser, "Text1").queryEditableText().setTextContents(DEST)
    time.sleep(0.3)
    click(by_description(chooser, "Command1"))

    progress = shown(lambda: by_description(app, "MsgForm3"))
    if not check(progress is not None, "the progress window MsgForm3 did not show"):
        finish()
    stop = by_description(progress, "Command1")
    time.sleep(1.0)
    click(stop)

    told = wait_for(note, 60)
    if os.environ.get("MOVE_SHOT"):  # where to keep a screenshot of the message, if anywhere
        time.sleep(0.5)
        subprocess.run(["import", "-window", "root", os.environ["MOVE_SHOT"]], check=False)
    if not check(told is not None, "no message after the stopped move"):
        finish()
    text = told.name
    there = sorted(os.listdir(os.path.join(DEST, "pics"))) if os.path.isdir(os.path.join(DEST, "pics")) else []
    left = os.listdir(PICS)
    check(len(left) == COUNT, "%d of %d originals are left" % (len(left), COUNT))
    check(0 < len(there) < COUNT, "%d files reached the destination: the move was not stopped half-way" % len(there))
    check(text.startswith("フォルダの移動を中止しました。"), "the message does not say the move stopped: %r" % text)
    copied = re.search(r"(\d+) 個のファイルを (\S+) へコピーしました。", text)
    if check(copied is not None, "the message does not say how many files were copied: %r" % text):
        check(int(copied.group(1)) == len(there),
              "the message says %s files, the destination holds %d" % (copied.group(1), len(there)))
        check(copied.group(2) == DEST + "/pics/", "the message names %r, not %r" % (copied.group(2), DEST + "/pics/"))
    check(("元のファイルはすべて %s/ に残っています。" % PICS) in text, "the message does not say where the originals are: %r" % text)
    ok = by_name(app, "OK", "push button")
    if ok is not None:
        click(ok)
finally:
    subprocess.run(["umount", "-l", DEST], capture_output=True)
    os.remove(IMAGE)
finish()
