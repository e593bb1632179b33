#!/usr/bin/python3
"""The exit command during a continuous folder display ends the program at
once: the walk stops after the folder in work, the process is gone and the
single-instance lock is released."""
import os
import re
import sys
import time

from check_atspi_common import act, by_description, by_name, check, click_folder_node, failures, find_app, wait_for

HOME, PID = sys.argv[1], int(sys.argv[2])
LOCK = os.path.join(os.environ["XDG_RUNTIME_DIR"], "Tarnivo.lock")

# Enough folders that walking all of them takes a while (a walk goes through
# about a thousand empty folders a second here).
FOLDERS = 20000
for i in range(FOLDERS):
    os.makedirs(os.path.join(HOME, "walk", "d%05d" % i, "sub"))


def walk_number(text):
    """The number of the walk's folder a panel names, or None."""
    m = re.search(r"/walk/d(\d{5})(/|$)", text)
    return int(m.group(1)) if m else None


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie has ended; its parent has not read it yet.
    with open("/proc/%d/stat" % pid) as f:
        return f.read().split(")")[-1].split()[0] != "Z"


app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)
check(os.path.exists(LOCK), "no lock file while the program runs")

panel = click_folder_node(app, HOME)
check(panel is not None, "no tree node for the home folder")
if panel is not None:
    exit_item = by_name(app, "終了(X)")
    act(by_name(app, "画像連続表示"))
    status = by_description(app, "StatusBar1.Panel2")
    check(wait_for(lambda: walk_number(panel.name) is not None, 30), "the walk did not start: %r" % panel.name)
    check(wait_for(lambda: status.name == "連続表示中．．．"), "no walk running before the exit: %r" % status.name)
    shown_before_exit = panel.name
    at_exit = walk_number(shown_before_exit) or 0
    act(exit_item)
    asked = time.time()
    # How far the walk gets until the program has ended, as the panel shows.
    furthest = at_exit
    while time.time() < asked + 30 and alive(PID):
        try:
            furthest = max(furthest, walk_number(panel.name) or 0)
        except Exception:
            pass
        time.sleep(0.05)
    took = time.time() - asked
    check(not alive(PID), "the program still runs 30 s after the exit")
    # Stopping after the folder in work leaves most of the walk undone,
    # however fast the machine walks; going on to the end does not.
    check(furthest < at_exit + (FOLDERS - at_exit) // 2,
          "the walk went on from d%05d to d%05d after the exit" % (at_exit, furthest))
    check(not os.path.exists(LOCK), "the lock file outlived the program")
    print("ended %.2f s after the exit, the walk was at %s, at most d%05d afterwards"
          % (took, shown_before_exit[len(HOME):], furthest))

for f in failures:
    print("FAIL: " + f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
