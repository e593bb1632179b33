#!/usr/bin/python3
"""ｽﾗｲﾄﾞｼｮｰ(現ﾌｫﾙﾀﾞ) in a folder of pictures opens the full-screen Slide
window; after the first tick Label3 shows the first picture's full path;
"終了" closes the window."""
import sys

import pyatspi

from check_atspi_common import act, by_description, by_name, check, click_folder_node, failures, find_app, showing, wait_for

HOME, PID = sys.argv[1], int(sys.argv[2])


app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)

panel = click_folder_node(app, HOME)
check(panel is not None, "no tree node for the home folder")
if panel is not None:
    act(by_name(app, "ｽﾗｲﾄﾞｼｮｰ(現ﾌｫﾙﾀﾞ)"))
    slide = None
    if wait_for(lambda: by_description(app, "Slide") is not None and showing(by_description(app, "Slide"))):
        slide = by_description(app, "Slide")
    check(slide is not None, "the Slide window did not open")
    if slide is not None:
        ext = slide.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        check((ext.x, ext.y, ext.width, ext.height) == (0, 0, 1280, 1024),
              "Slide does not cover the screen: %r" % ((ext.x, ext.y, ext.width, ext.height),))
        label3 = by_description(app, "Label3")
        # The list is the folder's pictures in name order: a.jpg comes first.
        first = HOME + "/a.jpg"
        check(wait_for(lambda: label3.name == first, 15),
              "Label3 shows %r, not the first picture's path %r" % (label3.name, first))
        end_button = by_name(app, "終了", "push button")
        check(end_button is not None, "no 終了 button on the control bar")
        if end_button is not None:
            act(end_button)
            check(wait_for(lambda: not showing(by_description(app, "Slide"))), "終了 did not close the window")

if failures:
    for f in failures:
        print("FAIL:", f)
    sys.exit(1)
print("ok")
