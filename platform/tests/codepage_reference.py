"""Writes Python's reading of a code page as a binary table for codepage_test.cpp.

Usage: codepage_reference.py CODEC OUTPUT

Records are three little-endian 16-bit words: a count (0xFFFF where Python raises) and up to
two values. In order:
  decoding: every single byte, then every pair of bytes whose first byte is 0x80-0xFF
            (count of UTF-16 units, the units);
  encoding: every UTF-16 unit 0x0000-0xFFFF on its own (count of bytes, the bytes).
"""
import struct
import sys

ERROR = 0xFFFF


def record(values):
    if values is None:
        return struct.pack("<3H", ERROR, 0, 0)
    padded = list(values) + [0] * (2 - len(values))
    return struct.pack("<3H", len(values), *padded)


def decoded(codec, data):
    try:
        text = data.decode(codec)
    except UnicodeDecodeError:
        return None
    units = text.encode("utf-16-le")
    return [units[i] | units[i + 1] << 8 for i in range(0, len(units), 2)]


def encoded(codec, unit):
    try:
        return list(chr(unit).encode(codec))
    except UnicodeEncodeError:
        return None


def main():
    codec, output = sys.argv[1], sys.argv[2]
    parts = [record(decoded(codec, bytes([b]))) for b in range(256)]
    parts += [record(decoded(codec, bytes([lead, trail]))) for lead in range(0x80, 0x100) for trail in range(256)]
    parts += [record(encoded(codec, u)) for u in range(0x10000)]
    with open(output, "wb") as f:
        f.write(b"".join(parts))


main()
