#!/usr/bin/python3
"""JPEG pairs against odiff: Debian's cjpeg turns our PNG pairs (the
bench's: the game board, a 1080p page and a 4K page)
into JPEG at quality 90, and vellaro-diff's count of differing pixels on
each pair is within 1 % of odiff's with anti-aliased pixels counted (odiff's
default, --include-aa here): the same rule on both sides, so what is left is
the two decoders' arithmetic. The counts with anti-aliased pixels left out
are printed beside them; there the two detectors differ (ours is
pixelmatch's), as aa.peers shows on PNG.

Usage: jpeg-peers-test.py VELLARO_DIFF VELLARO_PAIRS PEERS_PACKAGE_JSON WORK_DIR
"""
import json
import os
import re
import subprocess
import sys

from peers import install_peers

PAIRS = ["board", "hd", "4k"]


def jpeg_of(png, work):
    ppm = os.path.join(work, os.path.basename(png) + ".ppm")
    jpeg = os.path.join(work, os.path.basename(png).replace(".png", ".jpg"))
    if not os.path.exists(jpeg):
        subprocess.run(["convert", png, "-alpha", "off", "PPM:" + ppm], check=True)
        subprocess.run(["cjpeg", "-quality", "90", "-outfile", jpeg, ppm], check=True)
        os.remove(ppm)
    return jpeg


def ours(program, left, right, *options):
    run = subprocess.run([program, left, right, "--json", *options], capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise RuntimeError(f"vellaro-diff failed on {left}: {run.stderr}")
    return json.loads(run.stdout)["differentPixels"]


def odiff_count(odiff, left, right, work, *options):
    run = subprocess.run([odiff, left, right, os.path.join(work, "odiff-out.png"), "--parsable-stdout", *options],
                         capture_output=True, text=True)
    if run.returncode not in (0, 22):
        raise RuntimeError(f"odiff failed on {left}: {run.stdout}{run.stderr}")
    match = re.match(r"(\d+);", run.stdout.strip())
    return int(match.group(1)) if match else 0


def main():
    program, pairs_program, package_json, work = sys.argv[1:5]
    pairs = os.path.join(work, "pairs")
    if not os.path.exists(os.path.join(pairs, "4k-right.png")):
        os.makedirs(pairs, exist_ok=True)
        subprocess.run([pairs_program, "write", pairs, *PAIRS], check=True, stdout=subprocess.DEVNULL)
    odiff, _ = install_peers(package_json, work)
    failures = []
    print(f"{'JPEG pair':10} {'ours':>9} {'odiff':>9} {'ours, AA out':>12} {'odiff --aa':>10}")
    for name in PAIRS:
        left = jpeg_of(os.path.join(pairs, f"{name}-left.png"), work)
        right = jpeg_of(os.path.join(pairs, f"{name}-right.png"), work)
        counts = (ours(program, left, right, "--include-aa"), odiff_count(odiff, left, right, work),
                  ours(program, left, right), odiff_count(odiff, left, right, work, "--antialiasing"))
        print(f"{name:10} {counts[0]:9} {counts[1]:9} {counts[2]:12} {counts[3]:10}")
        if abs(counts[0] - counts[1]) > max(1, counts[1] // 100):
            failures.append(f"{name}: ours {counts[0]}, odiff {counts[1]}: more than 1 % apart")
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
