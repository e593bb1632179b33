#!/usr/bin/python3
"""The search dialog from outside: btnFind opens "検索", a typed name and
"検索開始(ﾃﾞｨｽｸ)" list the matching files of a real folder with their folders
and sizes, and panel 3 reads "完了！". With SCREENSHOT set, the screen is
saved there at the end."""
import os
import subprocess
import sys

import pyatspi

from check_atspi_common import act, by_description, check, failures, find_app, wait_for, walk

HOME = sys.argv[1]


# A folder of its own under the home folder: two matching files, one in a
# subfolder, and one that does not match.
root = os.path.join(HOME, "search")
os.makedirs(os.path.join(root, "deeper"))
with open(os.path.join(root, "Summer_photo.jpg"), "wb") as f:
    f.write(b"x" * 12345)
with open(os.path.join(root, "deeper", "summer2.gif"), "wb") as f:
    f.write(b"y" * 2048)
with open(os.path.join(root, "winter.jpg"), "wb") as f:
    f.write(b"z" * 10)

app = find_app()
if app is None:
    print("FAIL: the program did not appear on the accessibility bus")
    sys.exit(1)

button = by_description(app, "btnFind")
check(button is not None, "no toolbar button btnFind")
form = None
if button is not None:
    act(button)
    form = wait_for(lambda: by_description(app, "FindForm"))
    check(form is not None, "btnFind did not open the search dialog")
if form is not None:
    check(form.name == "検索", "the dialog's title is %r" % form.name)
    text1 = by_description(form, "Text1")
    text11 = by_description(form, "Text11")
    text1.queryEditableText().setTextContents("summer")
    text11.queryEditableText().setTextContents(root)
    start = by_description(form, "Command5")
    check(start is not None and start.name == "検索開始(ﾃﾞｨｽｸ)", "no button 検索開始(ﾃﾞｨｽｸ)")
    act(start)
    panel3 = by_description(form, "StatusBar1.Panel3")
    done = wait_for(lambda: panel3.name == "完了！")
    check(done, "panel 3 reads %r, not 完了！" % panel3.name)
    listview = by_description(form, "ListView1")
    shown = ["Summer_photo.jpg", root + "/", "12,345", "summer2.gif", root + "/deeper/", "2,048"]

    def list_texts():
        return [n.name for n in walk(listview) if n.getRoleName() in ("table cell", "tree item", "list item")]

    # The rows are read once the bus shows them all, not after a fixed time.
    wait_for(lambda: all(e in list_texts() for e in shown))
    texts = list_texts()
    for expected in shown:
        check(expected in texts, "the list does not show %r: %r" % (expected, texts[:24]))
    check("winter.jpg" not in texts, "the list shows winter.jpg, which does not match")
    panel2 = by_description(form, "StatusBar1.Panel2")
    check(panel2.name == "2", "panel 2 reads %r, not 2" % panel2.name)
    shot = os.environ.get("SCREENSHOT")
    if shot:
        subprocess.run(["import", "-window", "root", shot], check=False)

for f in failures:
    print("FAIL: " + f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
