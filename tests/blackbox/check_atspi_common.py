"""Look-ups on the accessibility bus shared by the black-box checks."""
import threading
import time

import pyatspi


def find_app(timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Tarnivo":
                return app
        time.sleep(0.3)
    return None


def wait_for(test, timeout=15):
    """The first result of test() that is neither None nor False (a leaf
    accessible is falsy, so truth is not asked), or None after timeout
    seconds. An accessible that goes away while it is asked counts as not
    there yet."""
    end = time.time() + timeout
    while time.time() < end:
        try:
            found = test()
        except Exception:
            found = None
        if found is not None and found is not False:
            return found
        time.sleep(0.2)
    return None


def centre(node):
    ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return ext.x + ext.width // 2, ext.y + ext.height // 2


def walk(node, depth=0):
    if node is None or depth > 14:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(min(count, 200)):
        try:
            yield from walk(node.getChildAtIndex(i), depth + 1)
        except Exception:
            continue


def by_description(app, name):
    for n in walk(app):
        try:
            if n.description == name:
                return n
        except Exception:
            pass
    return None


def by_name(app, name, role=None):
    for n in walk(app):
        try:
            if n.name == name and (role is None or n.getRoleName() == role):
                return n
        except Exception:
            pass
    return None


def click_folder_node(app, folder):
    """Clicks the tree node named folder and waits until it is the current
    folder. Returns the StatusBar2.Panel2 node, or None without such a node."""
    node = by_name(app, folder, "table cell")
    if node is None:
        return None
    ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(ext.x + ext.width // 2, ext.y + ext.height // 2, "b1c")
    panel = by_description(app, "StatusBar2.Panel2")
    end = time.time() + 10
    while time.time() < end and panel.name != folder + "/":
        time.sleep(0.2)
    return panel


# What went wrong, in order; a check script exits non-zero when it is not empty.
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def act(node):
    """Does the node's first action on a thread of its own: the program answers
    an action only when what it started (a modal dialog, a walk, a search) ends."""

    def run():
        try:
            node.queryAction().doAction(0)
        except Exception:
            pass

    threading.Thread(target=run, daemon=True).start()


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def window(app, title, role):
    """The program's shown top-level window of that title and role, or None."""
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        try:
            if w.name == title and w.getRoleName() == role and w.getState().contains(pyatspi.STATE_SHOWING):
                return w
        except Exception:
            pass
    return None


def thumbnailed_cell(app, name):
    """Makes the current folder's thumbnails by its menu command and returns
    the grid cell of the file name once it shows, or None (checked)."""
    grid = by_description(app, "SSPanel2")
    make = by_name(app, "ｻﾑﾈｲﾙ作成 (現ﾌｫﾙﾀﾞ)")
    check(make is not None, "no menu item ｻﾑﾈｲﾙ作成 (現ﾌｫﾙﾀﾞ)")
    if make is not None:
        make.queryAction().doAction(0)
    cell = wait_for(lambda: next((n for n in walk(grid) if n.description.startswith("gazounamebox(")
                                  and n.name == name), None))
    check(cell is not None, "no cell for " + name)
    return cell
