"""Checks the game's objects as a screen reader finds them on the accessibility bus.

usage: atspi_tree.py board de|en   the window, the board as a table, its cells, the notice
       atspi_tree.py menu          the open game menu's items
Exits non-zero with the faults found.
"""
import sys
import time

import pyatspi

FAULTS = []


def check(ok, what):
    if not ok:
        FAULTS.append(what)


def game():
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(100):
        for app in desktop:
            if app is not None and app.name.lower() == "krakelino":
                return app
        time.sleep(0.1)
    sys.exit("no application Krakelino on the accessibility bus")


def find(root, role):
    return pyatspi.findAllDescendants(root, lambda o: o.getRole() == role)


WORDS = {
    "de": ("Spielfeld", "Reihe {}, Spalte {}: "),
    "en": ("Board", "Row {}, column {}: "),
}


def check_board(language):
    app = game()
    frames = [f for f in app if f.getRole() == pyatspi.ROLE_FRAME and f.name == "Krakelino"]
    check(len(frames) == 1, "one frame named Krakelino, saw %s" % [(f.getRoleName(), f.name) for f in app])
    if not frames:
        return
    frame = frames[0]
    tables = [c for c in frame if c.getRole() == pyatspi.ROLE_TABLE]
    check(len(tables) == 1, "one table in the frame, saw %s" % [c.getRoleName() for c in frame])
    if not tables:
        return
    board = tables[0]
    name, cell_name = WORDS[language]
    check(board.name == name, "board named %r, saw %r" % (name, board.name))
    check(board.parent == frame, "the board's parent is the frame")
    check(board.childCount == 9, "nine cells, saw %d" % board.childCount)
    table = board.queryTable()
    check((table.nRows, table.nColumns) == (3, 3), "3 x 3 table, saw %d x %d" % (table.nRows, table.nColumns))
    for index, cell in enumerate(board):
        row, column = divmod(index, 3)
        check(cell.getRole() == pyatspi.ROLE_TABLE_CELL, "cell %d a table cell, saw %s" % (index + 1, cell.getRoleName()))
        check(cell.name.startswith(cell_name.format(row + 1, column + 1)), "cell %d named %r" % (index + 1, cell.name))
        check(cell.getState().contains(pyatspi.STATE_FOCUSABLE), "cell %d focusable" % (index + 1))
        check(cell.getIndexInParent() == index, "cell %d at its place in the board" % (index + 1))
        at = table.getAccessibleAt(row, column)
        check(at is not None and at.name == cell.name, "the table's cell at %d, %d is cell %d" % (row, column, index + 1))
        check(table.getIndexAt(row, column) == index, "index of the cell at %d, %d" % (row, column))
        check((table.getRowAtIndex(index), table.getColumnAtIndex(index)) == (row, column),
              "row and column of cell %d" % (index + 1))
    notices = [c for c in frame if c.getRole() == pyatspi.ROLE_NOTIFICATION]
    check(len(notices) == 1, "one notice in the frame")


def check_menu():
    app = game()
    menus = []
    for _ in range(50):
        menus = [m for m in find(app, pyatspi.ROLE_POPUP_MENU) if m.childCount > 0]
        if menus:
            break
        time.sleep(0.1)
    check(len(menus) == 1, "one open popup menu, saw %s" % [(c.getRoleName(), c.name, c.childCount) for c in app])
    if not menus:
        return
    items = [(i.getRoleName(), i.name, i) for i in menus[0]]
    want = [
        (pyatspi.ROLE_MENU_ITEM, "Neues Spiel", "F1"),
        (pyatspi.ROLE_MENU_ITEM, "Deinen Name angeben...", ""),
        (pyatspi.ROLE_SEPARATOR, "", None),
        (pyatspi.ROLE_RADIO_BUTTON, "Rudi Ratlos beginnt...", "F2"),
        (pyatspi.ROLE_RADIO_BUTTON, "Krakelino beginnen...", "F3"),
        (pyatspi.ROLE_SEPARATOR, "", None),
        (pyatspi.ROLE_CHECK_BOX, "Ugu Ugu-Modus", "Strg+U"),
        (pyatspi.ROLE_SEPARATOR, "", None),
        (pyatspi.ROLE_RADIO_BUTTON, "Deutsch", ""),
        (pyatspi.ROLE_RADIO_BUTTON, "Englisch", ""),
        (pyatspi.ROLE_SEPARATOR, "", None),
        (pyatspi.ROLE_MENU_ITEM, "Über das Programm", "Strg+P"),
        (pyatspi.ROLE_MENU_ITEM, "Ende", "Alt+F4"),
    ]
    check(len(items) == len(want), "13 items, saw %s" % [(r, n) for r, n, _ in items])
    for index, ((role, name, key), item) in enumerate(zip(want, menus[0])):
        check(item.getRole() == role and item.name == name,
              "item %d: %s %r, saw %s %r" % (index + 1, role, name, item.getRoleName(), item.name))
        check(item.getIndexInParent() == index, "item %d at its place in the menu" % (index + 1))
        if key is not None:
            binding = item.queryAction().getKeyBinding(0).split(";")
            check(binding[-1] == key, "item %d: accelerator %r, saw %r" % (index + 1, key, binding))
    checked = {i.name: i.getState().contains(pyatspi.STATE_CHECKED) for i in menus[0]}
    for name, on in (("Rudi Ratlos beginnt...", True), ("Krakelino beginnen...", False), ("Ugu Ugu-Modus", True), ("Deutsch", True),
                     ("Englisch", False)):
        check(checked.get(name) == on, "%r %s" % (name, "checked" if on else "not checked"))


def main():
    if sys.argv[1:2] == ["board"]:
        check_board(sys.argv[2])
    elif sys.argv[1:2] == ["menu"]:
        check_menu()
    else:
        sys.exit(__doc__)
    if FAULTS:
        print("\n".join("atspi: " + f for f in FAULTS), file=sys.stderr)
        sys.exit(1)


main()
