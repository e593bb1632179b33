#!/usr/bin/python3
"""The exit command during a continuous folder display ends the program at
once: the walk stops after the folder in work, the process is gone and the
single-instance lock is released."""
import os
import sys
import time

from check_atspi_common import act, by_description, by_name, check, click_folder_node, failures, find_app

HOME, PID = sys.argv[1], int(sys.argv[2])
LOCK = os.path.join(os.environ["XDG_RUNTIME_DIR"], "Tarnivo.lock")

# Enough folders that walking all of them takes far longer than the bound below
# (a walk goes through about a thousand empty folders a second here).
for i in range(20000):
    os.makedirs(os.path.join(HOME, "walk", "d%05d" % i, "sub"))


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
    end = time.time() + 10
    while time.time() < end and "/walk/d" not in panel.name:
        time.sleep(0.1)
    check("/walk/d" in panel.name, "the walk did not start: %r" % panel.name)
    time.sleep(0.5)
    check(status.name == "連続表示中．．．", "no walk running before the exit: %r" % status.name)
    shown_before_exit = panel.name
    act(exit_item)
    asked = time.time()
    while time.time() < asked + 30 and alive(PID):
        time.sleep(0.05)
    took = time.time() - asked
    check(not alive(PID), "the program still runs 30 s after the exit")
    # Walking every folder takes tens of seconds; stopping after the folder in work well under one.
    check(took < 5, "the program ended %.1f s after the exit command" % took)
    check(not os.path.exists(LOCK), "the lock file outlived the program")
    print("ended %.2f s after the exit, the walk was at %s" % (took, shown_before_exit[len(HOME):]))

for f in failures:
    print("FAIL: " + f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
