#!/usr/bin/python3
"""Under a window manager (openbox): a slideshow whose pictures fail shows its
message above the full-screen Slide (a window the slide owns, stacked above
it), the show goes on meanwhile, and a run of failures keeps one box. Closing
the slide by the window manager (its close, as Alt+F4 asks) ends the show:
the window and its box go, and no picture changes or message comes later.
The home folder holds a.jpg (no JPEG), b.bmp and c.gif (no GIF); the
interval is the default 5 seconds."""
import sys
import time

from check_atspi_common import act, by_description, by_name, check, click_folder_node, failures, find_app, showing, walk, wait_for
import x11_windows as x11

HOME, PID = sys.argv[1], int(sys.argv[2])


def failure_labels(app):
    found = []
    for n in walk(app):
        try:
            if n.name.startswith("スライドショー表示") and n.getRoleName() == "label":
                found.append(n)
        except Exception:
            pass
    return found


def slide_window():
    windows = x11.windows_named("スライドショー")
    return windows[0] if windows else None


def notices_of(window):
    return [w for w in x11.stacking() if x11.transient_for(w) == window]


app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)

panel = click_folder_node(app, HOME)
check(panel is not None, "no tree node for the home folder")
if panel is not None:
    act(by_name(app, "ｽﾗｲﾄﾞｼｮｰ(現ﾌｫﾙﾀﾞ)"))
    check(wait_for(lambda: showing(by_description(app, "Slide"))) is not None, "the Slide window did not open")
    slide = wait_for(slide_window)
    check(slide is not None, "no X window for the slide")
    # a.jpg fails at the first tick.
    check(wait_for(lambda: failure_labels(app) or None, 15) is not None,
          "no 'スライドショー表示' message after the first tick")
    notices = wait_for(lambda: notices_of(slide) or None) if slide else None
    check(notices is not None and len(notices) == 1, "the message is no window of the slide's: %r" % (notices,))
    if slide and notices:
        order = x11.stacking()
        check(order.index(notices[0]) > order.index(slide),
              "the message lies below the slide (stacking %r, slide %#x, box %#x)" % (order, slide, notices[0]))
    # The show goes on while the box stands: b.bmp comes next, then c.gif.
    label3 = by_description(app, "Label3")
    check(wait_for(lambda: label3.name == HOME + "/b.bmp", 12) is not None,
          "the show stood still: Label3 shows %r" % label3.name)
    check(wait_for(lambda: label3.name == HOME + "/c.gif", 12) is not None,
          "the show stood still after b.bmp: Label3 shows %r" % label3.name)
    time.sleep(1)
    check(len(failure_labels(app)) == 1, "a run of failures stacked %d boxes" % len(failure_labels(app)))
    if slide:
        check(len(notices_of(slide)) == 1, "a run of failures stacked %d windows" % len(notices_of(slide)))
        order = x11.stacking()
        boxes = notices_of(slide)
        check(bool(boxes) and order.index(boxes[0]) > order.index(slide), "the message went below the slide")

        # The window manager's close ends the show.
        check(x11.close_by_window_manager(slide), "could not ask the window manager to close the slide")
        check(wait_for(lambda: not showing(by_description(app, "Slide"))) is not None,
              "the window manager's close did not close the slide")
        check(wait_for(lambda: not failure_labels(app)) is not None, "the slide's message stayed after the slide")
        shown = label3.name
        time.sleep(11)  # two intervals
        check(label3.name == shown, "the pictures went on changing unseen: %r then %r" % (shown, label3.name))
        check(not failure_labels(app), "a message came with no slideshow on screen")
        check(not showing(by_description(app, "Slide")), "the slide came back")

if failures:
    for f in failures:
        print("FAIL:", f)
    sys.exit(1)
print("ok")
