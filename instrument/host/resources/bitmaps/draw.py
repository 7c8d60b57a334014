#!/usr/bin/env python3
"""Draws the host's button pictures as 24-bit BMP files beside this script.

Each picture is a glyph of ASCII art ('#' ink, '.' light ink, anything else
background) centred on a canvas of the given size. Run it after changing a
glyph; the build embeds the BMP files as they are kept in the repository.
"""
import os
import struct

FACE = (212, 208, 200)      # button face
INK = (0, 0, 0)
GREY = (128, 128, 128)       # ink of a disabled picture
LIGHT = (255, 255, 255)      # light ink ('.')
BLUE = (0, 0, 128)
GREEN = (0, 112, 0)
RED = (176, 0, 0)

HOME = """
#.......#
#......##
#.....###
#....####
#...#####
#..######
#.#######
##########
#.#######
#..######
#...#####
#....####
#.....###
#......##
#.......#
"""
END = "\n".join(line[::-1] for line in HOME.strip("\n").split("\n"))
LEFT = """
......#
.....##
....###
...####
..#####
.######
#######
.######
..#####
...####
....###
.....##
......#
"""
RIGHT = "\n".join(line[::-1] for line in LEFT.strip("\n").split("\n"))
MINUS = """
##########
##########
"""
PLUS = """
....##....
....##....
....##....
....##....
##########
##########
....##....
....##....
....##....
....##....
"""
OK = """
.####...##...##
##..##..##..##.
##..##..##.##..
##..##..####...
##..##..####...
##..##..##.##..
##..##..##..##.
.####...##...##
"""
CANCEL = """
##.....##
.##...##.
..##.##..
...###...
...###...
..##.##..
.##...##.
##.....##
"""
ALL_ON = """
###########
#.........#
#.......#.#
#......##.#
#.#...##..#
#.##.##...#
#..###....#
#...#.....#
#.........#
###########
"""
ALL_OFF = """
###########
#.........#
#.........#
#.........#
#.........#
#.........#
#.........#
#.........#
#.........#
###########
"""
KEYPAD = """
##.##.##
##.##.##
........
##.##.##
##.##.##
........
##.##.##
##.##.##
........
...##...
...##...
"""
SET = """
#########
....#....
...###...
..#.#.#..
....#....
....#....
..#.#.#..
...###...
....#....
#########
"""

# id, file name, size, glyph, ink, background of the glyph's '.' cells
PICTURES = [
    (154, "all_on", (24, 20), ALL_ON, INK, LIGHT),
    (355, "all_on_disabled", (24, 20), ALL_ON, GREY, FACE),
    (158, "all_off", (24, 20), ALL_OFF, INK, LIGHT),
    (354, "all_off_disabled", (24, 20), ALL_OFF, GREY, FACE),
    (155, "ok", (24, 20), OK, GREEN, None),
    (357, "cancel", (24, 20), CANCEL, RED, None),
    (217, "home", (24, 20), HOME, INK, None),
    (219, "home_disabled", (24, 20), HOME, GREY, None),
    (222, "end", (24, 20), END, INK, None),
    (221, "end_disabled", (24, 20), END, GREY, None),
    (228, "left", (24, 20), LEFT, INK, None),
    (229, "left_disabled", (24, 20), LEFT, GREY, None),
    (230, "right", (24, 20), RIGHT, INK, None),
    (223, "right_disabled", (24, 20), RIGHT, GREY, None),
    (233, "minus", (20, 16), MINUS, INK, None),
    (234, "minus_disabled", (20, 16), MINUS, GREY, None),
    (235, "plus", (20, 16), PLUS, INK, None),
    (236, "plus_disabled", (20, 16), PLUS, GREY, None),
    (364, "keypad", (21, 20), KEYPAD, BLUE, None),
    (365, "keypad_disabled", (21, 20), KEYPAD, GREY, None),
    (367, "set", (20, 16), SET, BLUE, None),
]


def render(size, glyph, ink, light):
    w, h = size
    rows = glyph.strip("\n").split("\n")
    gw = max(len(r) for r in rows)
    gh = len(rows)
    x0 = (w - gw) // 2
    y0 = (h - gh) // 2
    pixels = [[FACE] * w for _ in range(h)]
    for y, row in enumerate(rows):
        for x, c in enumerate(row):
            if c == "#":
                pixels[y0 + y][x0 + x] = ink
            elif c == "." and light is not None:
                pixels[y0 + y][x0 + x] = light
    return pixels


def bmp(pixels):
    h = len(pixels)
    w = len(pixels[0])
    stride = (w * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        body += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return header + info + bytes(body)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for pid, name, size, glyph, ink, light in PICTURES:
        with open(os.path.join(here, f"{pid}_{name}.bmp"), "wb") as f:
            f.write(bmp(render(size, glyph, ink, light)))


if __name__ == "__main__":
    main()
