#!/usr/bin/env python3
"""Writes the page images of the matchmaker (pages/*.img) in the toolkit's
single image file form: u32 isize, u32 csize, then the packed image
(int16 width, int16 height, int16 0, and the pixels as a stored LZRW3-A
block: the flag 1 and the plain palette indices), all little-endian."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_image(name, width, height, pixel):
    pixels = bytes(pixel(x, y) for y in range(height) for x in range(width))
    header = struct.pack('<hhh', width, height, 0)
    packed = header + struct.pack('<I', 1) + pixels
    isize = len(header) + len(pixels)
    with open(os.path.join(HERE, 'pages', name), 'wb') as f:
        f.write(struct.pack('<II', isize, len(packed)) + packed)


# Letter shapes on a 5x7 grid for the logo's text.
LETTERS = {
    'P': ['1111 ', '1   1', '1   1', '1111 ', '1    ', '1    ', '1    '],
    'A': [' 111 ', '1   1', '1   1', '11111', '1   1', '1   1', '1   1'],
    'R': ['1111 ', '1   1', '1   1', '1111 ', '1 1  ', '1  1 ', '1   1'],
    'L': ['1    ', '1    ', '1    ', '1    ', '1    ', '1    ', '11111'],
    'O': [' 111 ', '1   1', '1   1', '1   1', '1   1', '1   1', ' 111 '],
    'M': ['1   1', '11 11', '1 1 1', '1 1 1', '1   1', '1   1', '1   1'],
    'E': ['11111', '1    ', '1    ', '1111 ', '1    ', '1    ', '11111'],
    'X': ['1   1', '1   1', ' 1 1 ', '  1  ', ' 1 1 ', '1   1', '1   1'],
    'N': ['1   1', '11  1', '1 1 1', '1  11', '1   1', '1   1', '1   1'],
    'W': ['1   1', '1   1', '1   1', '1 1 1', '1 1 1', '11 11', '1   1'],
    'S': [' 1111', '1    ', '1    ', ' 111 ', '    1', '    1', '1111 '],
}


def text_pixel(word, width, height, scale, ink, paper, border):
    text_width = len(word) * 6 * scale - scale
    left = (width - text_width) // 2
    top = (height - 7 * scale) // 2

    def pixel(x, y):
        if x < 2 or y < 2 or x >= width - 2 or y >= height - 2:
            return border
        cx, cy = x - left, y - top
        if 0 <= cx < text_width and 0 <= cy < 7 * scale:
            index, column = divmod(cx // scale, 6)
            if column < 5 and LETTERS[word[index]][cy // scale][column] == '1':
                return ink
        return paper
    return pixel


write_image('logo.img', 200, 40, text_pixel('PARLOMEX', 200, 40, 3, 9, 6, 15))
write_image('news.img', 120, 30, text_pixel('NEWS', 120, 30, 3, 255, 13, 9))
