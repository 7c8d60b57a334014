#!/usr/bin/env python3
"""Draws the analysis window's graph scroll buttons beside this script: one
graph up (397, disabled 394), one graph down (395, disabled 396), first
graphs (371, disabled 368) and last graphs (369, disabled 370).

Glyphs as in draw.py ('#' ink). Run it after changing a glyph.
"""
import os

from draw import INK, bmp, render

GREY = (128, 128, 128)

UP = """
    #    
   ###   
  #####  
 ####### 
#########
"""

PAGE_UP = """
#########
         
    #    
   ###   
  #####  
 ####### 
#########
"""


def flip(glyph):
    return "\n".join(reversed(glyph.strip("\n").split("\n")))


DOWN = flip(UP)
PAGE_DOWN = flip(PAGE_UP)

PICTURES = [
    (397, "graph_up", UP, INK),
    (394, "graph_up_disabled", UP, GREY),
    (395, "graph_down", DOWN, INK),
    (396, "graph_down_disabled", DOWN, GREY),
    (371, "graphs_first", PAGE_UP, INK),
    (368, "graphs_first_disabled", PAGE_UP, GREY),
    (369, "graphs_last", PAGE_DOWN, INK),
    (370, "graphs_last_disabled", PAGE_DOWN, GREY),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for pid, name, glyph, ink in PICTURES:
        with open(os.path.join(here, f"{pid}_{name}.bmp"), "wb") as f:
            f.write(bmp(render((16, 12), glyph, ink, None)))


if __name__ == "__main__":
    main()
