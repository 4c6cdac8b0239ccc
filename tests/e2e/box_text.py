#!/usr/bin/python3
# Prints the texts of the message boxes that programs on this session's accessibility bus show:
# for each box its caption, then the text of each of its labels, one per line.
import pyatspi


def labels(node, out, depth=0):
    if depth > 20:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        if child.getRole() == pyatspi.ROLE_LABEL and child.name:
            out.append(child.name)
        labels(child, out, depth + 1)


desktop = pyatspi.Registry.getDesktop(0)
for app in desktop:
    if app is None:
        continue
    for window in app:
        if window is None or window.getRole() not in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
            continue
        texts = []
        labels(window, texts)
        print("box: " + window.name)
        for text in texts:
            print(text)
