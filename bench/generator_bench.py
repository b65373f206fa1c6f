#!/usr/bin/env python3
"""The generator on designs of 10, 99 and 999 screen sheets (16 columns each, plus master
sheets): each run timed beside `cat` of the same inputs and outputs in the same run, with the
growth from one size to the next and the peak memory; each figure is the fastest of
KIV_BENCH_REPEATS runs (3). The processor time of both (user and system) is printed too: on a
loaded machine the wall-clock ratio mostly measures the waits for a processor.

    bench/generator_bench.py [build folder] [sheet counts...]
"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def design(sheets):
    """The design INI as the add-in writes it: UTF-16LE with FF FE and CR LF. Every sheet has 16
    fields with samples, widths, colours and attribute tokens; every tenth one looks its code up
    in a master sheet."""
    masters = max(1, sheets // 10)
    lines = ["[DIR]", "APPINI=Bench", r"USERDATA=C:\Data", r"SYSTEM=C:\Kiv",
             "[FILE]", r"DBBOOK=C:\Data\Bench.xlsx", r"MTBOOK=C:\Data\Masters.xlsx", "[MODE]"]
    for n in range(1, sheets + 1):
        lines += [f"[SHEET{n}]", f"SHEETNAME=Screen{n:04d}", "SHEETCOLOR=255,248,211", "FLDCNT=16"]
        for c in range(16):
            column = chr(ord("A") + c)
            tokens = (["len=10", "check_char=0123456789"] if c % 3 == 0 else
                      ["len=20", "scan"] if c % 3 == 1 else ["init=$DATE"])
            if c == 0 and n % 10 == 0:
                tokens = [f"lookup=Master{(n // 10 - 1) % masters + 1:03d}", "lookup_key"]
            lines.append(f"{column}=Field{c + 1:02d},Sample value {c + 1},," + ",".join(tokens))
        lines += ["F2=" + ",".join("R" if c % 2 else "L" for c in range(16)),
                  "TEXTCOLOR1=" + ",".join("0" for _ in range(16)),
                  "BACKCOLOR2=" + ",".join("16777215" for _ in range(16)),
                  "COLMAXLEN=" + ",".join(str(10 + c) for c in range(16)),
                  "COLMAXLENA=" + ",".join(str(10 + c) for c in range(16))]
    for m in range(1, masters + 1):
        lines += [f"[MT_SHEET{m}]", f"SHEETNAME=Master{m:03d}", "FLDCNT=3",
                  "A=Code,1,,", "B=Name,Item,,", "C=Price,100,,", "COLMAXLEN=8,20,6"]
    return b"\xff\xfe" + "\r\n".join(lines + [""]).encode("utf-16-le")


def machine(root, build):
    """A PC machine with the installation of examples/ and KivGene in its APPMAN folder."""
    for folder in ("C/design", "C/Data", "C/Kiv/VUVUDUZ", "C/Temp"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    with open(os.path.join(root, "machine.ini"), "w") as f:
        f.write("[machine]\nkind=PC\ncodepage=932\n")
    shutil.copytree(os.path.join(SOURCE, "examples", "system"), os.path.join(root, "C", "Kiv"), dirs_exist_ok=True)
    shutil.copy(os.path.join(build, "bin", "KivGene"), os.path.join(root, "C", "Kiv", "APPMAN", "KivGene"))


def files_below(*folders):
    return [os.path.join(d, f) for folder in folders for d, _, fs in os.walk(folder) for f in fs]


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(command, **kwargs):
    """Wall-clock and processor seconds of one run of the command, and its exit code."""
    cpu = children_cpu()
    start = time.perf_counter()
    code = subprocess.run(command, **kwargs).returncode
    return time.perf_counter() - start, children_cpu() - cpu, code


def measure(work, build, sheets):
    """One generation on a fresh machine, then cat of the same inputs and outputs."""
    root = os.path.join(work, f"pc{sheets}")
    shutil.rmtree(root, ignore_errors=True)
    machine(root, build)
    design_file = os.path.join(root, "C", "design", "Bench.ini")
    with open(design_file, "wb") as f:
        f.write(design(sheets))
    env = dict(os.environ, KIV_ROOT=root, LD_LIBRARY_PATH=os.path.join(build, "bin"))
    run, run_cpu, code = timed([os.path.join(root, "C", "Kiv", "APPMAN", "KivGene"), r"C:\design\Bench.ini"],
                               env=env)
    if code != 0:
        sys.exit(f"KivGene exit code {code} for {sheets} sheets")
    # The floor: every input read and every output written once, as cat does.
    files = files_below(os.path.join(root, "C", "design"), os.path.join(root, "C", "Kiv", "GENEMAN"),
                        os.path.join(root, "C", "Data"), os.path.join(root, "C", "Kiv", "VUVUDUZ"))
    with open(os.path.join(work, "copy"), "wb") as out:
        floor, floor_cpu, _ = timed(["cat"] + files, stdout=out, check=True)
    return os.path.getsize(design_file), run, run_cpu, floor, floor_cpu


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    counts = [int(n) for n in sys.argv[2:]] or [10, 99, 999]
    # Each figure is the fastest of a few runs: what other processes of a shared machine add is
    # never negative, so the minimum is the least disturbed measurement.
    repeats = int(os.environ.get("KIV_BENCH_REPEATS", "3"))
    print(f"{'sheets':>7} {'design KB':>10} {'run s':>8} {'cat s':>8} {'run/cat':>8} {'growth':>7} {'peak MB':>8}"
          f" {'run cpu s':>10} {'cat cpu s':>10} {'cpu ratio':>10}")
    previous = None
    with tempfile.TemporaryDirectory(prefix="kiv-genbench-") as work:
        for sheets in counts:
            runs = [measure(work, build, sheets) for _ in range(repeats)]
            size = runs[0][0]
            run, run_cpu, floor, floor_cpu = (min(r[i] for r in runs) for i in range(1, 5))
            # ru_maxrss of the children so far: the largest design is the last one measured.
            peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
            growth = f"{run / previous:.1f}" if previous else "-"
            print(f"{sheets:>7} {size / 1024:>10.0f} {run:>8.3f} {floor:>8.3f} "
                  f"{run / floor:>8.1f} {growth:>7} {peak:>8.1f} {run_cpu:>10.3f} {floor_cpu:>10.3f} "
                  f"{run_cpu / max(floor_cpu, 1e-3):>10.1f}")
            previous = run
    print(f"fastest of {repeats} runs each; targets: 99 sheets under 0.5 s and at most 8 x cat; "
          "growth at most 12 per 10 x sheets")


if __name__ == "__main__":
    main()
