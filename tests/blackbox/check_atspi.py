#!/usr/bin/python3
"""Drives the running program over the accessibility bus: every named control
is found by its name, and a click on a folder node makes it the current folder."""
import sys
import time


import pyatspi

from check_atspi_common import by_description, by_name, check, click_folder_node, failures, find_app, wait_for, walk

HOME = sys.argv[1]


app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)

for name in ["FileSelect", "Toolbar1", "StatusBar2", "StatusBar2.Panel1", "StatusBar2.Panel2", "StatusBar2.Panel3",
             "StatusBar2.Panel4", "TreeView1", "Picture3", "SSPanel4", "SSPanel2", "StatusBar1", "StatusBar1.Panel2",
             "ProgressBar1", "btnEndProgram", "btnStopProgress", "btnSortUp"]:
    check(by_description(app, name) is not None, "no control named " + name)
for caption in ["終了(X)", "ｻﾑﾈｲﾙ作成 (現ﾌｫﾙﾀﾞ)", "ﾌｧｲﾙ名順", "画像一覧ｳｨﾝﾄﾞｳ", "ﾊﾞｰｼﾞｮﾝ情報"]:
    check(by_name(app, caption) is not None, "no menu item " + caption)
check(by_name(app, "ﾌｧｲﾙ数") is not None, "StatusBar2.Panel3 does not read ﾌｧｲﾙ数")

panel = click_folder_node(app, HOME)
check(panel is not None, "no tree node for the home folder " + HOME)
if panel is not None:
    check(panel.name == HOME + "/", "a click on the home node gave StatusBar2.Panel2 = %r" % panel.name)
    count = by_description(app, "StatusBar2.Panel4")
    check(count.name == "3", "the home folder's three pictures gave a count of %r" % count.name)
    cells = [n for n in walk(by_description(app, "SSPanel2")) if n.description.startswith("gazounamebox(")]
    names = sorted(c.name for c in cells)
    check(names == ["a.jpg", "b.bmp", "c.gif"], "the grid's cells are %r" % names)

    # A screen reader's "Toggle" on the size button sorts as a click does.
    def shown_order():
        cells = [n for n in walk(by_description(app, "SSPanel2")) if n.description.startswith("gazounamebox(")]
        return [c.name for c in sorted(cells, key=lambda c: int(c.description[len("gazounamebox("):-1]))]

    size = by_description(app, "btnSortFilesize")
    actions = size.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    check("Toggle" in names, "btnSortFilesize offers the actions %r" % names)
    if "Toggle" in names:
        actions.doAction(names.index("Toggle"))
        order = wait_for(lambda: shown_order() == ["c.gif", "a.jpg", "b.bmp"] or None, 10)
        check(order is not None, "after Toggle on btnSortFilesize the grid shows %r" % shown_order())
        check(size.getState().contains(pyatspi.STATE_CHECKED), "btnSortFilesize is not pressed after Toggle")
        check(not by_description(app, "btnSortFilename").getState().contains(pyatspi.STATE_CHECKED),
              "btnSortFilename is still pressed after Toggle on btnSortFilesize")

for f in failures:
    print("FAIL: " + f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
