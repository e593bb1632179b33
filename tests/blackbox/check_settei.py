#!/usr/bin/python3
"""The settings dialog from outside: "設 定" opens "環境設定" on its thumbnail
list page with the main window disabled; a cell colour chosen in the colour
dialog shows in the grid at once (read back from a screenshot); "閉じる"
enables the main window again."""
import os
import subprocess
import sys

import pyatspi
from check_atspi_common import act, by_description, by_name, check, click_folder_node, failures, find_app, wait_for, walk, window

HOME, PID = sys.argv[1], int(sys.argv[2])
SHOT = os.environ.get("SETTEI_SHOT")  # where to keep the screenshot, if anywhere
CHOSEN = (200, 30, 10)
CAPTION_HEIGHT = 18  # 270 twips at 96 dpi


def enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


def pixel(path, x, y):
    out = subprocess.run(["convert", path, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                         capture_output=True, text=True).stdout
    # "0,0: (200,30,10)  #C81E0A  srgb(200,30,10)"
    values = out.splitlines()[-1].split("(")[1].split(")")[0].split(",")
    return tuple(int(float(v)) for v in values[:3])


app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)

main = window(app, "Tarnivo", "frame")
check(main is not None, "no main window")
panel = click_folder_node(app, HOME)
check(panel is not None, "no tree node for the home folder")

act(by_name(app, "設 定"))
dialog = wait_for(lambda: window(app, "環境設定", "dialog"))
if check(dialog is not None, "設 定 showed no window 環境設定"):
    tabs = [n for n in walk(dialog) if n.getRoleName() == "page tab"]
    # Qt marks the current tab as focused (newer versions as selected too).
    shown = [t.name for t in tabs if t.getState().contains(pyatspi.STATE_SELECTED)
             or t.getState().contains(pyatspi.STATE_FOCUSED)]
    check(shown == ["画像一覧ｳｨﾝﾄﾞｳ"], "the dialog opened on %r of %r" % (
        shown, [(t.name, [pyatspi.stateToString(x) for x in t.getState().getStates()]) for t in tabs]))
    check(len(tabs) == 7, "%d pages" % len(tabs))
    check(main is None or not enabled(main), "the main window is enabled while the dialog shows")

    act(by_description(dialog, "Command6(0)"))
    chooser = wait_for(lambda: next((w for w in (app.getChildAtIndex(i) for i in range(app.childCount))
                                      if w.getRoleName() == "dialog" and w.name != "環境設定"
                                      and w.getState().contains(pyatspi.STATE_SHOWING)), None))
    if check(chooser is not None, "色の変更 showed no colour dialog"):
        html = next((n for n in walk(chooser) if n.getRoleName() == "text" and n.name.startswith("HTML")), None)
        if html is None:
            html = next((n for n in walk(chooser) if n.getRoleName() == "text"
                         and n.queryText().getText(0, -1).startswith("#")), None)
        check(html is not None, "no HTML field in the colour dialog")
        if html is not None:
            # Typed, as the dialog takes only what is typed into it.
            html.queryEditableText().setTextContents("#")
            e = html.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            pyatspi.Registry.generateMouseEvent(e.x + e.width - 3, e.y + e.height // 2, "b1c")
            wait_for(lambda: html.getState().contains(pyatspi.STATE_FOCUSED))
            typed = "#%02x%02x%02x" % CHOSEN
            pyatspi.Registry.generateKeyboardEvent(0, typed[1:], pyatspi.KEY_STRING)
            # The keys come through the X server, OK's action over the bus:
            # OK waits until the field holds what was typed.
            check(wait_for(lambda: html.queryText().getText(0, -1).lower() == typed),
                  "the HTML field reads %r, not %r" % (html.queryText().getText(0, -1), typed))
            ok = by_name(chooser, "OK", "push button")
            check(ok is not None, "no OK in the colour dialog")
            if ok is not None:
                ok.queryAction().doAction(0)
        wait_for(lambda: None if window(app, chooser.name, "dialog") else True)
        cells = [n for n in walk(by_description(app, "SSPanel2")) if n.description.startswith("gazounamebox(")]
        check(len(cells) == 3, "%d cells in the grid" % len(cells))
        shot = SHOT or os.path.join(HOME, "settei.png")
        d = dialog.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

        def frame_colours():
            """A new screenshot's colour of each frame's lowest rows, where the
            dialog does not cover them."""
            subprocess.run(["import", "-window", "root", shot], check=True)
            colours = []
            for c in cells:
                e = c.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                x, y = e.x + e.width // 2, e.y + e.height - CAPTION_HEIGHT - 4
                if d.x <= x < d.x + d.width and d.y <= y < d.y + d.height:
                    continue
                colours.append((c.name, pixel(shot, x, y)))
            return colours

        # The screen is read again until the grid shows the colour, not once
        # after a fixed time; the last reading is what is checked.
        last = []

        def painted():
            last[:] = frame_colours()
            return bool(last) and all(got == CHOSEN for _, got in last)

        wait_for(painted)
        for name, got in last:
            check(got == CHOSEN, "cell %s shows %r, not the chosen colour" % (name, got))
        check(len(last) > 0, "the dialog covers every cell")

    close = by_description(dialog, "Command2")
    close.queryAction().doAction(0)
    wait_for(lambda: True if main is not None and enabled(main) else None)
    check(main is not None and enabled(main), "閉じる left the main window disabled")
    check(window(app, "環境設定", "dialog") is None, "閉じる left the dialog shown")

for f in failures:
    print("FAIL: " + f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
