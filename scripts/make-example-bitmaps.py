#!/usr/bin/env python3
"""Writes the example terminal type's bitmaps (examples/system/GENEMAN/9/en/BMP): the title bar,
the four buttons of an application screen as strips of five frames (normal, unused, pressed,
disabled, focused) and the message boxes' title and button. Plain 24-bit files, drawn from
rectangles and lines only, so that they are the same wherever they are made."""
import os
import struct
import sys

FRAMES = 5


def write_bmp(path, width, height, pixel):
    row = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - width * 3)
        data += line
    header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def gradient(top, bottom, height):
    return lambda y: mix(top, bottom, y / max(1, height - 1))


# Frame looks: face gradient, border, symbol colour.
LOOKS = [
    ((236, 240, 248), (184, 196, 220), (96, 112, 144), (24, 40, 96)),   # normal
    ((236, 240, 248), (184, 196, 220), (96, 112, 144), (24, 40, 96)),   # not used
    ((150, 166, 200), (206, 214, 232), (48, 64, 112), (255, 255, 255)),  # pressed
    ((232, 232, 232), (212, 212, 212), (176, 176, 176), (168, 168, 168)),  # disabled
    ((255, 244, 214), (244, 200, 120), (200, 96, 0), (24, 40, 96)),     # focused
]


def near_segment(x, y, a, b, width=1.0):
    """Whether pixel (x, y) lies within width of the segment a-b."""
    (ax, ay), (bx, by) = a, b
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / float(vx * vx + vy * vy)))
    px, py = ax + t * vx, ay + t * vy
    return (x - px) ** 2 + (y - py) ** 2 <= width * width


def strokes(*segments):
    def symbol(x, y, w, h):
        cx, cy = w // 2, h // 2
        return any(near_segment(x - cx, y - cy, a, b) for a, b in segments)
    return symbol


def triangle(direction):
    def symbol(x, y, w, h):
        dx, dy = (x - w // 2) * direction + 4, y - h // 2
        return 0 <= dx <= 8 and abs(dy) <= dx * 7 // 8
    return symbol


SYMBOLS = {
    "btn_end": strokes(((-6, -6), (6, 6)), ((-6, 6), (6, -6))),
    "btn_prev": triangle(1),
    "btn_next": triangle(-1),
    "btn_entry": strokes(((-6, 0), (-2, 4)), ((-2, 4), (6, -5))),
    # The menu's function keys: back, main page (a roof), settings (three bars), unused keys.
    "btn_back": triangle(1),
    "btn_main": strokes(((-7, 1), (0, -6)), ((0, -6), (7, 1)), ((-5, 0), (-5, 6)), ((5, 0), (5, 6)), ((-5, 6), (5, 6))),
    "btn_settings": strokes(((-6, -4), (6, -4)), ((-6, 0), (6, 0)), ((-6, 4), (6, 4))),
    "btn_f2": None,
    "btn_f3": None,
}


# The menu's item buttons carry white captions: dark faces.
ITEM_LOOKS = [
    ((72, 104, 176), (24, 40, 96), (16, 24, 64), None),     # normal
    ((72, 104, 176), (24, 40, 96), (16, 24, 64), None),     # not used
    ((24, 40, 96), (72, 104, 176), (8, 16, 48), None),      # pressed
    ((150, 150, 150), (110, 110, 110), (90, 90, 90), None),  # disabled
    ((232, 136, 40), (168, 72, 0), (120, 48, 0), None),     # focused
]


def button_strip(path, width, height, symbol, looks=LOOKS):
    def pixel(x, y):
        frame, fx = divmod(x, width)
        top, bottom, border, ink = looks[frame]
        if fx in (0, width - 1) or y in (0, height - 1):
            return border
        if frame == 4 and (fx in (1, width - 2) or y in (1, height - 2)):
            return border
        if symbol is not None and symbol(fx, y, width, height):
            return ink
        return gradient(top, bottom, height)(y)

    write_bmp(path, width * FRAMES, height, pixel)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    title = gradient((24, 40, 96), (72, 104, 176), 24)
    write_bmp(os.path.join(folder, "area_title.bmp"), 240, 24, lambda x, y: title(y))
    # The record browser's correction title blinks between the title and this light one.
    blink = gradient((255, 236, 160), (248, 208, 96), 24)
    write_bmp(os.path.join(folder, "area_title_blink.bmp"), 240, 24, lambda x, y: blink(y))
    for name, symbol in SYMBOLS.items():
        button_strip(os.path.join(folder, name + ".bmp"), 60, 24, symbol)
    box_title = gradient((40, 56, 112), (88, 120, 184), 22)
    write_bmp(os.path.join(folder, "box_title.bmp"), 220, 22, lambda x, y: box_title(y))
    button_strip(os.path.join(folder, "box_btn.bmp"), 80, 26, None)
    # The menu's item buttons (laid out up to 224 by 40) and its send button (an upward arrow).
    for row in range(1, 6):
        button_strip(os.path.join(folder, "btn_%d.bmp" % row), 224, 40, None, ITEM_LOOKS)
    button_strip(os.path.join(folder, "btn_send.bmp"), 224, 24, strokes(((0, -7), (0, 7)), ((0, -7), (-5, -2)), ((0, -7), (5, -2))))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "examples", "system",
                                                               "GENEMAN", "9", "en", "BMP"))
