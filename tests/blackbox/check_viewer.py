#!/usr/bin/python3
"""The picture viewer driven from outside: a double-click on a picture cell
opens PictureForm captioned with the file's full path and a PicDest of the
picture's size; its popup menu's items are found by their captions."""
import os
import struct
import sys

import pyatspi

from check_atspi_common import by_description, by_name, centre, check, click_folder_node, failures, find_app, thumbnailed_cell, wait_for

HOME = sys.argv[1]
# Next to the pictures run_atspi.sh leaves in the home folder.
FOLDER = HOME
WIDTH, HEIGHT = 96, 64


def write_bmp(path, w, h):
    stride = (w * 3 + 3) & ~3
    rows = b""
    for y in range(h):
        row = b"".join(bytes((x * 2 & 255, y * 3 & 255, 128)) for x in range(w))
        rows += row + b"\0" * (stride - w * 3)
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + header + rows)


write_bmp(os.path.join(FOLDER, "picture.bmp"), WIDTH, HEIGHT)
write_bmp(os.path.join(FOLDER, "second.bmp"), 40, 30)


app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)

panel = click_folder_node(app, HOME)
check(panel is not None and panel.name == HOME + "/", "the home folder did not open")
if panel is not None:
    # A double-click opens the viewer on a cell's thumbnail: make them first.
    cell = thumbnailed_cell(app, "picture.bmp")
    if cell is not None:
        ext = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # The middle of the thumbnail's frame, above the caption.
        x, y = ext.x + ext.width // 2, ext.y + ext.height // 3
        path = os.path.join(FOLDER, "picture.bmp")
        form = None
        for attempt in range(5):
            pyatspi.Registry.generateMouseEvent(x, y, "b1d")
            form = wait_for(lambda: by_description(app, "PictureForm"), timeout=3)
            if form is not None:
                break
        check(form is not None, "no PictureForm after the double-click")
        if form is not None:
            wait_for(lambda: form.name == path or None)
            check(form.name == path, "the viewer's caption is %r" % form.name)
            box = by_description(form, "PicDest")
            check(box is not None, "no PicDest in the viewer")
            if box is not None:
                ext = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                check((ext.width, ext.height) == (WIDTH, HEIGHT),
                      "PicDest is %d x %d, the picture %d x %d" % (ext.width, ext.height, WIDTH, HEIGHT))
                # The popup on a right click, its items by their captions.
                bx, by_ = centre(box)
                pyatspi.Registry.generateMouseEvent(bx, by_, "b3c")
                captions = ["次の画像　→", "前の画像　←", "拡大", "縮小", "倍率指定", "左右反転", "上下反転",
                            "左 90度回転", "右 90度回転", "180度回転", "壁紙に設定(中央)", "壁紙に設定(ﾀｲﾙ)",
                            "ｽﾗｲﾄﾞｼｮｰ/壁紙自動切替に登録", "閉じる"]
                nxt = wait_for(lambda: by_name(app, "次の画像　→", "menu item"))
                check(nxt is not None, "the popup menu did not show")
                for caption in captions:
                    role = None if caption == "倍率指定" else "menu item"
                    check(by_name(app, caption, role) is not None, "no popup item " + caption)
                # Its next-picture item shows the folder's other picture.
                pyatspi.Registry.generateKeyboardEvent(9, None, pyatspi.KEY_PRESSRELEASE)  # Escape
                if nxt is not None:
                    nxt.queryAction().doAction(0)
                    second = os.path.join(FOLDER, "second.bmp")
                    wait_for(lambda: form.name == second or None)
                    check(form.name == second, "after 次の画像 the caption is %r" % form.name)
                    box = by_description(form, "PicDest")
                    ext = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    check((ext.width, ext.height) == (40, 30), "the second PicDest is %d x %d" % (ext.width, ext.height))

for f in failures:
    print("FAIL: " + f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
