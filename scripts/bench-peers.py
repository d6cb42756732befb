#!/usr/bin/env python3
"""Times vellaro-diff against other diff tools as a user runs them: each a
whole process on the same PNG pair, writing its usual diff picture, in
turns, median of RUNS runs each. Checks the results first.
Usage: bench-peers.py NATIVE_BUILD_DIR PEERS_DIR WORK_DIR [RUNS]"""
import os
import shutil
import statistics
import subprocess
import sys
import time

SIZES = [("board", "381 x 286, the practice board's first pair"),
         ("hd", "1920 x 1080, generated, 36 differences"),
         ("4k", "3840 x 2160, generated, 36 differences")]


def regions(lines):
    return [tuple(int(v) for v in line.split()) for line in lines.strip().splitlines()]


def check_forms_agree(diff, work):
    """The pair form finds the capture form's regions, click points moved by
    the left picture's place in the 800 x 600 window (10, 600 - 128 - 286)."""
    capture = regions(subprocess.run([diff, os.path.join(work, "board-capture.bmp")],
                                     capture_output=True, text=True).stdout)
    pair = regions(subprocess.run([diff, os.path.join(work, "board-left.png"),
                                   os.path.join(work, "board-right.png")],
                                  capture_output=True, text=True).stdout)
    moved = [r[:5] + (r[5] - 10, r[6] - 186) for r in capture]
    if not capture or moved != pair:
        print(f"the two forms disagree on the board pair:\n  capture {capture}\n  pair    {pair}")
        return False
    print(f"checked: the pair form gives the capture form's {len(pair)} regions on the board pair")
    return True


def commands(native, peers, work, size):
    left = os.path.join(work, f"{size}-left.png")
    right = os.path.join(work, f"{size}-right.png")
    out = os.path.join(work, "out")
    tools = {
        "vellaro-diff": [os.path.join(native, "vellaro-diff"), left, right, "--annotate", f"{out}-vellaro.png"],
        "decode only": [os.path.join(native, "vellaro_pairs"), "decode", left, right],
    }
    odiff = os.path.join(peers, "node_modules", ".bin", "odiff")
    if os.path.exists(odiff):
        # The launcher script only picks the platform's binary: run that one.
        real = os.path.join(peers, "node_modules", "@odiff", "linux-x64", "odiff")
        tools["odiff"] = [real if os.path.exists(real) else odiff, left, right, f"{out}-odiff.png"]
    pixelmatch = os.path.join(peers, "node_modules", "pixelmatch", "bin", "pixelmatch")
    if os.path.exists(pixelmatch) and shutil.which("node"):
        tools["pixelmatch"] = ["node", pixelmatch, left, right, f"{out}-pixelmatch.png"]
    if shutil.which("compare"):
        tools["ImageMagick compare"] = ["compare", "-metric", "AE", left, right, f"{out}-magick.png"]
    return tools


def time_once(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    native, peers, work = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 11
    os.makedirs(work, exist_ok=True)
    subprocess.run([os.path.join(native, "vellaro_pairs"), "write", work], check=True)
    if not check_forms_agree(os.path.join(native, "vellaro-diff"), work):
        return 1

    failures = []
    print(f"\nwhole processes, median of {runs} runs each, taken in turns")
    print(f"{'pair':6} {'tool':22} {'median':>10} {'x vellaro-diff':>15}")
    for size, what in SIZES:
        tools = commands(native, peers, work, size)
        for argv in tools.values():
            time_once(argv)  # warm the page cache
        times = {name: [] for name in tools}
        for _ in range(runs):
            for name, argv in tools.items():
                times[name].append(time_once(argv))
        medians = {name: statistics.median(t) for name, t in times.items()}
        ours = medians["vellaro-diff"]
        for name, value in medians.items():
            print(f"{size:6} {name:22} {value * 1000:7.1f} ms {value / ours:14.2f}x")
        for name, value in medians.items():
            if name not in ("vellaro-diff", "decode only") and value <= ours:
                failures.append(f"{name} on the {size} pair ({value * 1000:.1f} ms, ours {ours * 1000:.1f} ms)")
        if size == "4k":
            floor = medians["decode only"]
            ok = ours <= 2 * floor
            print(f"{'met   ' if ok else 'MISSED'} 4k: within 2x of decoding the two PNGs ({ours / floor:.2f}x)")
            if not ok:
                failures.append("4k decode floor")
        print(f"       ({what})")
    for f in failures:
        print(f"MISSED ahead of {f}")
    if not failures:
        print("met    ahead of every peer on every pair")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
