#!/usr/bin/python3
"""The window play-through reads a board as the player sees it: a board drawn from the game's own
stone pictures (the wrath's rubble, mud and ash among the resources, some on tinted target cells,
the whole a pixel off the cells' estimated centres) reads stone by stone, and every swap it
chooses lines up three stones of one kind. Stones of like colour read as one kind would make swaps
the game refuses, which the play-through took for clicks that missed.

Usage: WindowPlaythroughTest.py RUNTIME_FOLDER
"""
import importlib.util
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "window_playthrough", os.path.join(HERE, "..", "..", "scripts", "window-playthrough.py"))
wp = importlib.util.module_from_spec(spec)
spec.loader.exec_module(wp)

SIDE = 71
FLOOR = np.array([213, 200, 168])
TARGET = np.array([200, 70, 120])
# Rubble, mud and ash side by side (one kind by their colours alone), the wrath stone and the coins.
BOARD = [
    "schutt schlamm asche schutt holz stein holz korn",
    "asche schutt schlamm asche fisch korn stein holz",
    "schlamm asche schutt schlamm zorn hammer fisch stein",
    "holz korn stein fisch hammer zorn korn fisch",
    "stein fisch holz korn stein holz fisch korn",
    "korn holz fisch stein korn fisch holz stein",
    "fisch stein korn holz fisch stein korn holz",
    "holz fisch stein korn holz korn stein fisch",
]


def picture(run, name):
    path = os.path.join(run, "data", "stones", name + "_objekt.png")
    data = subprocess.run(["convert", path, "-resize", "%dx%d!" % (SIDE, SIDE), "-depth", "8", "rgba:-"],
                          capture_output=True, check=True, timeout=20).stdout
    return np.frombuffer(data, dtype=np.uint8).reshape(SIDE, SIDE, 4).astype(np.float64)


def drawn_board(run, names, left, top):
    image = np.zeros((1024, 1280, 3))
    image[...] = (241, 227, 192)
    cache = {}
    for r, row in enumerate(names):
        for c, name in enumerate(row):
            x0, y0 = left + c * SIDE, top + r * SIDE
            floor = FLOOR * 0.55 + TARGET * 0.45 if 2 <= r <= 4 and 2 <= c <= 5 else FLOOR
            rgba = cache.setdefault(name, picture(run, name))
            alpha = rgba[..., 3:] / 255.0
            image[y0 : y0 + SIDE, x0 : x0 + SIDE] = rgba[..., :3] * alpha + floor * (1 - alpha)
    return np.round(image).astype(np.int16)


def lines_up(names, move):
    """Whether the swap lines up three or more stones of one name in a row or column."""
    (r1, c1), (r2, c2), _ = move
    k = [row[:] for row in names]
    k[r1][c1], k[r2][c2] = k[r2][c2], k[r1][c1]

    def run_at(r, c):
        def length(dr, dc):
            n, rr, cc = 0, r + dr, c + dc
            while 0 <= rr < len(k) and 0 <= cc < len(k[0]) and k[rr][cc] == k[r][c]:
                n, rr, cc = n + 1, rr + dr, cc + dc
            return n

        return max(1 + length(0, 1) + length(0, -1), 1 + length(1, 0) + length(-1, 0)) >= 3

    return run_at(r1, c1) or run_at(r2, c2)


def main():
    run = sys.argv[1]
    names = [row.split() for row in BOARD]
    left, top = 500, 130
    # Drawn a pixel right of and above where the board's box puts the cells.
    image = drawn_board(run, names, left + 1, top - 1)
    cells = [[(int(left + (c + 0.5) * SIDE), int(top + (r + 0.5) * SIDE)) for c in range(8)] for r in range(8)]
    failures = 0
    kinds, read, coin = wp.board_kinds(wp.StonePictures(run), image, cells, (SIDE, SIDE))
    wrong = [(r, c, read[r][c], names[r][c]) for r in range(8) for c in range(8) if read[r][c] != names[r][c]]
    if wrong:
        print("FAIL: cells read as another stone (row, column, read, drawn): %s" % wrong)
        failures += 1
    moves = wp.find_swap(kinds, prefer=coin)
    false = [m[:2] for m in moves if not lines_up(names, m)]
    if false or not moves:
        print("FAIL: swaps that line up nothing: %s (of %d found)" % (false, len(moves)))
        failures += 1
    if not failures:
        print("the board reads stone by stone; %d swaps, each lines up three" % len(moves))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
