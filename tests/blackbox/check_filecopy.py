#!/usr/bin/python3
"""Copies two selected cells from outside over the accessibility bus: a click
and a Ctrl-click select them, the toolbar's copy button opens the folder
chooser, a folder typed in its Text1 and "Ok" start the copy; both files must
be in that folder with their modification times, and MsgForm must show
"完了！"."""
import os
import sys
import time

import pyatspi

from check_atspi_common import by_description, by_name, centre, check, click_folder_node, failures, find_app, showing, wait_for, walk

HOME = sys.argv[1]
DEST = os.path.join(HOME, "dest")
CONTROL_L = 37  # the X keycode of the left Control key


def click(node):
    x, y = centre(node)
    pyatspi.Registry.generateMouseEvent(x, y, "b1c")


def finish():
    for f in failures:
        print("FAIL: " + f)
    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    sys.exit(1 if failures else 0)


os.makedirs(DEST, exist_ok=True)
# Modification times of their own, so a copy that takes "now" is seen.
os.utime(os.path.join(HOME, "b.bmp"), (1500000000, 1500000000))
os.utime(os.path.join(HOME, "c.gif"), (1600000000.5, 1600000000.5))

app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)
if not check(click_folder_node(app, HOME) is not None, "no tree node for the home folder"):
    finish()


def cell(name):
    grid = by_description(app, "SSPanel2")
    for n in walk(grid):
        if n.description.startswith("gazounamebox(") and n.name == name:
            return n
    return None


b, c = wait_for(lambda: cell("b.bmp")), wait_for(lambda: cell("c.gif"))
if not check(b is not None and c is not None, "the cells b.bmp and c.gif are not there"):
    finish()
click(b)
time.sleep(0.5)
pyatspi.Registry.generateKeyboardEvent(CONTROL_L, None, pyatspi.KEY_PRESS)
time.sleep(0.2)
click(c)
time.sleep(0.2)
pyatspi.Registry.generateKeyboardEvent(CONTROL_L, None, pyatspi.KEY_RELEASE)


def selected():
    return [n.name for n in (cell("b.bmp"), cell("c.gif")) if n.getState().contains(pyatspi.STATE_SELECTED)]


# The clicks are the program's to handle in its own time: the selection is
# waited for, not read after a fixed time.
wait_for(lambda: selected() == ["b.bmp", "c.gif"])
now = selected()
check(now == ["b.bmp", "c.gif"], "selected cells after click and Ctrl-click: %r" % now)

button = by_description(app, "btnFileCopyto") or by_name(app, "ﾌｧｲﾙを ｺﾋﾟｰ します。")
if not check(button is not None, "no toolbar button btnFileCopyto"):
    finish()
click(button)

chooser = wait_for(lambda: (lambda d: d if d is not None and showing(d) else None)(by_description(app, "SelectDir")))
if not check(chooser is not None, "the folder chooser SelectDir did not show"):
    finish()
text1 = by_description(chooser, "Text1")
ok = by_description(chooser, "Command1")
if not check(text1 is not None and ok is not None, "SelectDir has no Text1 or Command1"):
    finish()
text1.queryEditableText().setTextContents(DEST)
check(wait_for(lambda: text1.queryText().getText(0, -1) == DEST), "Text1 does not read %r" % DEST)
click(ok)

report = wait_for(lambda: (lambda d: d if d is not None and showing(d) else None)(by_description(app, "MsgForm")))
if check(report is not None, "MsgForm did not show"):
    done = wait_for(lambda: (lambda d: d if d is not None and showing(d) else None)(by_description(report, "Label2")))
    check(done is not None and done.name == "完了！", "MsgForm does not show 完了！")

for name in ("b.bmp", "c.gif"):
    src, dst = os.path.join(HOME, name), os.path.join(DEST, name)
    if check(os.path.exists(dst), name + " is not in the destination"):
        check(os.stat(dst).st_mtime_ns == os.stat(src).st_mtime_ns,
              "%s has modification time %d, the original %d" % (name, os.stat(dst).st_mtime_ns,
                                                                os.stat(src).st_mtime_ns))
        check(open(dst, "rb").read() == open(src, "rb").read(), name + " differs from the original")
check(sorted(os.listdir(DEST)) == ["b.bmp", "c.gif"], "the destination holds %r" % sorted(os.listdir(DEST)))
finish()
