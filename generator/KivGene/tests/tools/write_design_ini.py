#!/usr/bin/env python3
"""Writes one design INI twice, as the add-in writes it (UTF-16LE with a byte-order mark)
and as an ANSI file of code page 932, for the reader tests: both must give the same sheets.

usage: write_design_ini.py <output folder>
"""
import os
import sys

DESIGN = "\r\n".join([
    "[DIR]",
    "APPINI=受注アプリ",
    "USERDATA=C:\\Data",
    "SYSTEM=C:\\Kiv",
    "[SHEET1]",
    "SHEETNAME=受注_1",
    "SHEETCOLOR=255,248,211",
    "FONTCOLOR=,,",
    "FLDCNT=3",
    "A=品番,ABC-1,,lookup=品目,len=13",
    "B=数量,123,,\"check_left=1,2\",upload_mode=更新",
    "C=単価,0012.50,,>=0,<=999.99",
    "F2=L,R,R",
    "TEXTCOLOR1=255,,65280",
    "BACKCOLOR2=,16777215,",
    "COLMAXLEN=13,5,7",
    "COLMAXLENA=13,6,8",
    "[SHEET2]",
    "SHEETNAME=＃売上",
    "FLDCNT=1",
    "A=売上番号,12345678",
    "[MT_SHEET1]",
    "SHEETNAME=品目",
    "FLDCNT=2",
    "A=品番,ABC-1",
    "B=品名,ボールペン（黒）",
    "",
])


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "utf16.ini"), "wb") as f:
        f.write(b"\xff\xfe" + DESIGN.encode("utf-16-le"))
    with open(os.path.join(folder, "ansi.ini"), "wb") as f:
        f.write(DESIGN.encode("cp932"))


if __name__ == "__main__":
    main()
