#!/usr/bin/env python3
"""Writes the status bar's pictures (BMP/): the bar's background, the WLAN, battery and key icon
strips, the guard's wait picture and its connection animation. Plain 24-bit files drawn from
rectangles only, so that they are the same wherever they are made. White is the transparent
colour of the WLAN, battery and animation strips."""
import importlib.util
import os
import sys

WHITE = (255, 255, 255)


def load_write_bmp():
    # The example terminal's bitmap writer: one way of writing a 24-bit file.
    here = os.path.dirname(os.path.abspath(__file__))
    script = os.path.join(here, "..", "..", "..", "scripts", "make-example-bitmaps.py")
    found = importlib.util.spec_from_file_location("example_bitmaps", script)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module.write_bmp


write_bmp = load_write_bmp()


def strip(frames, size, draw):
    def pixel(x, y):
        return draw(x // size, x % size, y)
    return frames * size, size, pixel


def wlan(frame, x, y):
    # Four bars growing to the right; frame n lights n of them.
    for bar in range(4):
        left = 1 + bar * 4
        top = 12 - bar * 3
        if left <= x < left + 3 and top <= y < 15:
            return (32, 96, 200) if bar < frame else (176, 176, 176)
    return WHITE


def battery(frame, x, y):
    if frame == 0:  # external power: a plug
        if (4 <= x < 12 and 6 <= y < 12) or ((x == 6 or x == 9) and 2 <= y < 6) or (7 <= x < 9 and 12 <= y < 15):
            return (40, 40, 40)
        return WHITE
    if (x == 1 or x == 13) and 3 <= y < 13 or (1 <= x <= 13 and (y == 3 or y == 12)) or (x == 14 and 6 <= y < 10):
        return (40, 40, 40)
    if frame == 5:  # no reading
        return (200, 40, 40) if 6 <= x < 9 and 5 <= y < 11 else WHITE
    if 3 <= x < 3 + frame * 2 + (frame == 4) * 2 and 5 <= y < 11:
        return (200, 40, 40) if frame == 1 else (40, 160, 60)
    return WHITE


KEY_COLOURS = [(224, 224, 224), (40, 120, 200), (200, 120, 40), (40, 160, 60), (160, 60, 160), (200, 40, 40)]


def key(frame, x, y):
    # Opaque: a tile in the mode's colour with a light bar per mode number.
    if x in (0, 15) or y in (0, 15):
        return (96, 96, 96)
    if frame > 0 and 3 <= y < 13 and 2 + (frame - 1) * 2 <= x < 4 + (frame - 1) * 2:
        return WHITE
    return KEY_COLOURS[frame]


def main(folder):
    os.makedirs(folder, exist_ok=True)
    write_bmp(os.path.join(folder, "BezelBack.bmp"), 240, 20,
              lambda x, y: (232 - y * 3, 236 - y * 3, 244 - y * 2))
    write_bmp(os.path.join(folder, "BezelWLan.bmp"), *strip(5, 16, wlan))
    write_bmp(os.path.join(folder, "BezelBattery.bmp"), *strip(6, 16, battery))
    write_bmp(os.path.join(folder, "BezelKey.bmp"), *strip(6, 16, key))
    write_bmp(os.path.join(folder, "BezelWaitBack.bmp"), 224, 96,
              lambda x, y: (80, 96, 128) if x in (0, 223) or y in (0, 95) else (236, 240, 248))
    write_bmp(os.path.join(folder, "BezelConnect.bmp"), 5 * 112, 16,
              lambda x, y: (32, 96, 200) if (x % 112) // 22 == x // 112 and 4 <= y < 12 and (x % 22) < 18 else WHITE)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "BMP"))
