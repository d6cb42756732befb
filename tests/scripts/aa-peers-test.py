#!/usr/bin/python3
"""Anti-aliased edges, held against the usual image-diff tools: scenes that
no code of ours drew (ImageMagick renders each one twice, with and without
anti-aliasing), compared by vellaro-diff with its defaults, by odiff with
--antialiasing and by pixelmatch. On every pair our count of differing
pixels is within 2 % (or 10 pixels) of both. A real change placed among the
edges (a recoloured shape, a missing line, a changed word) is still a region
over it.

Semi-transparent scenes on a transparent page (text and shapes drawn at an
alpha, moved, reworded, grown, faded) count exactly what pixelmatch counts:
pixels with alpha are laid over the same backdrop, and the slopes of the
anti-aliasing test measured the same way.

Usage: aa-peers-test.py VELLARO_DIFF PEERS_PACKAGE_JSON WORK_DIR

odiff and pixelmatch are installed from the npm registry into WORK_DIR, at
the versions the bench pins, for the comparison only.
"""
import colorsys
import json
import math
import os
import re
import shutil
import subprocess
import sys

from peers import install_peers

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
PAGE = "#f6f7f9"


def ray_points(i):
    t, u = i * math.pi / 12, i * math.pi / 12 + math.pi / 24
    return [(128, 128), (128 + 150 * math.cos(t), 128 + 150 * math.sin(t)),
            (128 + 150 * math.cos(u), 128 + 150 * math.sin(u))]


def rays(missing=None):
    """24 rays from the centre, each its own colour, over a radial gradient."""
    draws = []
    for i in range(24):
        if i == missing:
            continue
        r, g, b = (round(255 * c) for c in colorsys.hsv_to_rgb(i / 24, 0.8, 0.9))
        points = " ".join(f"{x:.2f},{y:.2f}" for x, y in ray_points(i))
        draws += ["-fill", f"rgb({r},{g},{b})", "-draw", f"polygon {points}"]
    return draws


def ray_box(i):
    xs, ys = zip(*ray_points(i))
    return (max(0, int(min(xs))), max(0, int(min(ys))), min(255, int(max(xs)) + 1), min(255, int(max(ys)) + 1))


def text_lines(changed=False):
    lines = [(9, 20, "The quick brown fox jumps over 9 lazy dogs"), (12, 45, "The quick brown fox jumps over 12"),
             (18, 80, "Quick brown fox 18 pt"), (32, 130, "Fox 32 pt"), (56, 185, "Ag")]
    draws = ["-font", FONT, "-fill", "#202030"]
    for size, y, words in lines:
        if changed and size == 18:
            words = words.replace("brown", "green")
        draws += ["-pointsize", str(size), "-annotate", f"+{200 if size == 56 else 10}+{y}", words]
    return draws


# name: (size, background, draws of both pictures, draws of the right picture with a real change, the change's box)
SCENES = {
    "shapes": ("256x256", f"xc:{PAGE}",
               ["-fill", "#3070c0", "-draw", "circle 80,80 80,30", "-fill", "#c03030", "-draw",
                "polygon 140,30 240,120 150,140", "-fill", "#208040", "-draw", "ellipse 180,200 60,30 0,360",
                "-fill", "#303040", "-draw", "polygon 20,240 90,150 110,240"],
               # the triangle recoloured
               ["-fill", "#3070c0", "-draw", "circle 80,80 80,30", "-fill", "#30a0c0", "-draw",
                "polygon 140,30 240,120 150,140", "-fill", "#208040", "-draw", "ellipse 180,200 60,30 0,360",
                "-fill", "#303040", "-draw", "polygon 20,240 90,150 110,240"],
               (140, 30, 240, 140)),
    "rays": ("256x256", "radial-gradient:white-#404060", rays(), rays(missing=5), ray_box(5)),
    "lines": ("256x256", "xc:white",
              ["-stroke", "black", "-strokewidth", "1", "-fill", "none", "-draw", "line 10,10 246,40", "-draw",
               "line 10,60 200,240", "-draw", "line 30,250 240,80", "-draw", "line 128,10 140,250", "-stroke",
               "#a02020", "-strokewidth", "2", "-draw", "line 5,128 250,150", "-draw", "circle 128,128 128,60"],
              # the steep line missing
              ["-stroke", "black", "-strokewidth", "1", "-fill", "none", "-draw", "line 10,10 246,40", "-draw",
               "line 10,60 200,240", "-draw", "line 30,250 240,80", "-stroke", "#a02020", "-strokewidth",
               "2", "-draw", "line 5,128 250,150", "-draw", "circle 128,128 128,60"],
              (126, 8, 142, 252)),
    "text": ("400x200", "xc:white", text_lines(), text_lines(changed=True), (60, 60, 120, 86)),
}


def render(path, size, background, draws, antialias):
    subprocess.run(["convert", "-size", size, background] + ([] if antialias else ["+antialias"]) + draws +
                   ["-alpha", "off", "-depth", "8", f"PNG24:{path}"], check=True)


def ours(diff, left, right, *options):
    run = subprocess.run([diff, left, right, "--json", *options], capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise RuntimeError(f"vellaro-diff failed on {left}: {run.stderr}")
    return json.loads(run.stdout)


def odiff_count(odiff, left, right, work, *options):
    run = subprocess.run([odiff, left, right, os.path.join(work, "odiff-out.png"), *options],
                         capture_output=True, text=True)
    found = re.search(r"Found (\d+) different pixels", run.stdout + run.stderr)
    if run.returncode not in (0, 22) or (run.returncode == 22 and not found):
        raise RuntimeError(f"odiff failed on {left}: {run.stdout}{run.stderr}")
    return int(found.group(1)) if found else 0


def pixelmatch_count(pixelmatch, left, right, work):
    run = subprocess.run(["node", pixelmatch, left, right, os.path.join(work, "pixelmatch-out.png"), "0.1"],
                         capture_output=True, text=True)
    found = re.search(r"different pixels: (\d+)", run.stdout)
    if run.returncode not in (0, 66) or not found:  # 66: the pictures differ
        raise RuntimeError(f"pixelmatch failed on {left}: {run.stdout}{run.stderr}")
    return int(found.group(1))


def overlaps(region, box):
    left, top, right, bottom = box
    return region["left"] <= right and region["right"] >= left and region["top"] <= bottom and region["bottom"] >= top


# Pairs on a transparent page: (size, left's drawing, right's drawing).
ALPHA_SCENES = {
    "faded text, reworded": ("160x60", ["-font", FONT, "-pointsize", "24", "-fill", "rgba(20,20,20,0.5)",
                                         "-draw", "text 8,38 'Checkout'"],
                             ["-font", FONT, "-pointsize", "24", "-fill", "rgba(20,20,20,0.5)",
                              "-draw", "text 8,38 'Checkput'"]),
    "a soft disc moved a pixel": ("90x90", ["-fill", "rgba(0,150,0,0.5)", "-draw", "circle 45,45 45,15",
                                            "-blur", "0x1"],
                                  ["-fill", "rgba(0,150,0,0.5)", "-draw", "circle 46,45 46,15", "-blur", "0x1"]),
    "a disc grown": ("80x80", ["-fill", "rgba(200,30,30,0.9)", "-draw", "circle 40,40 40,20"],
                     ["-fill", "rgba(200,30,30,0.9)", "-draw", "circle 40,40 40,19"]),
    "a panel faded": ("120x70", ["-fill", "rgba(40,90,200,0.8)", "-draw", "roundrectangle 10,10 110,60 8,8"],
                      ["-fill", "rgba(40,90,200,0.6)", "-draw", "roundrectangle 10,10 110,60 8,8"]),
}


def alpha_scenes(diff, pixelmatch, work, failures):
    print(f"\n{'on a transparent page':28} {'ours':>6} {'pixelmatch':>10}")
    for name, (size, left_draws, right_draws) in ALPHA_SCENES.items():
        left, right = (os.path.join(work, f"alpha-{name.replace(' ', '-').replace(',', '')}-{side}.png")
                       for side in ("left", "right"))
        for path, draws in ((left, left_draws), (right, right_draws)):
            subprocess.run(["convert", "-size", size, "xc:none", *draws, "-depth", "8", f"PNG32:{path}"], check=True)
        mine = ours(diff, left, right)["differentPixels"]
        theirs = pixelmatch_count(pixelmatch, left, right, work)
        print(f"{name:28} {mine:6} {theirs:10}")
        if mine != theirs:
            failures.append(f"{name} (transparent page): {mine} differing pixels, pixelmatch {theirs}")


def main():
    diff, package_json, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    odiff, pixelmatch = install_peers(package_json, work)
    failures = []
    print(f"{'pair':22} {'ours':>6} {'odiff --aa':>10} {'pixelmatch':>10} {'anti-aliased':>12} {'regions':>7}"
          f" {'moved edges counted':>19} {'all, ours and odiff':>19}")
    for name, (size, background, draws, changed, box) in SCENES.items():
        smooth, hard, edited = (os.path.join(work, f"{name}-{kind}.png") for kind in ("smooth", "hard", "changed"))
        render(smooth, size, background, draws, True)
        render(hard, size, background, draws, False)
        render(edited, size, background, changed, False)
        for pair, right in ((name, hard), (name + " + a change", edited)):
            result = ours(diff, smooth, right)
            mine = result["differentPixels"]
            counts = {"odiff": odiff_count(odiff, smooth, right, work, "--antialiasing"),
                      "pixelmatch": pixelmatch_count(pixelmatch, smooth, right, work)}
            strict = ours(diff, smooth, right, "--count-moved-edges")["differentPixels"]
            # Without anti-aliasing detection the two count the very same pixels.
            every = ours(diff, smooth, right, "--include-aa")["differentPixels"]
            every_odiff = odiff_count(odiff, smooth, right, work)
            print(f"{pair:22} {mine:6} {counts['odiff']:10} {counts['pixelmatch']:10} "
                  f"{result['antiAliasedPixels']:12} {len(result['regions']):7} {strict:19} {every:>9} {every_odiff:>9}")
            if every != every_odiff:
                failures.append(f"{pair}: --include-aa counts {every}, odiff without --antialiasing {every_odiff}")
            for peer, theirs in counts.items():
                if abs(mine - theirs) > max(10, 0.02 * theirs):
                    failures.append(f"{pair}: {mine} differing pixels, {peer} {theirs}")
            if right == edited:
                if not any(r["pixels"] >= 20 and overlaps(r, box) for r in result["regions"]):
                    failures.append(f"{pair}: no region over the change at {box}: {result['regions']}")
            elif result["antiAliasedPixels"] < mine:
                failures.append(f"{pair}: only {result['antiAliasedPixels']} anti-aliased pixels told apart")
    alpha_scenes(diff, pixelmatch, work, failures)
    for f in failures:
        print("FAILED", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
