#!/usr/bin/env python3
"""Prints the half-width code point ranges (East-Asian width Na or H) as C++ array entries.

The output is pasted into common/src/display_width.cpp; the unit test compares the result of
the table against this same database over the whole BMP, so a newer Unicode version shows up
as a test failure rather than as a silent difference.
"""
import sys
import unicodedata

ranges = []
for cp in range(sys.maxunicode + 1):
    if unicodedata.east_asian_width(chr(cp)) in ("Na", "H"):
        if ranges and ranges[-1][1] == cp - 1:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp])

print(f"// Unicode {unicodedata.unidata_version}, {len(ranges)} ranges")
for first, last in ranges:
    print(f"    {{0x{first:04X}, 0x{last:04X}}},")
