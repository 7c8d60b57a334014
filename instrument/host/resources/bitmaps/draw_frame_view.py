#!/usr/bin/env python3
"""Draws the frame view's search buttons beside this script: 296 find (a
magnifier), 298 next (a magnifier with an arrow) and 295 the disabled look.

Glyphs as in draw.py ('#' ink). Run it after changing a glyph.
"""
import os

from draw import BLUE, bmp, render

GREY = (128, 128, 128)

FIND = """
   ####      
  #    #     
 #      #    
 #      #    
 #      #    
 #      #    
  #    #     
   #####     
       ##    
        ##   
         ##  
          ## 
"""

NEXT = """
   ####       
  #    #   #  
 #      #  ## 
 #      #  ###
 #      #  ## 
 #      #  #  
  #    #      
   #####      
       ##     
        ##    
         ##   
          ##  
"""

DISABLED = FIND

PICTURES = [
    (296, "find", FIND, BLUE),
    (298, "next", NEXT, BLUE),
    (295, "find_disabled", DISABLED, GREY),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for pid, name, glyph, ink in PICTURES:
        with open(os.path.join(here, f"{pid}_{name}.bmp"), "wb") as f:
            f.write(bmp(render((20, 16), glyph, ink, None)))


if __name__ == "__main__":
    main()
