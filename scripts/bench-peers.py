#!/usr/bin/python3
"""Times vellaro-diff against other diff tools as a user runs them: each a
whole process on the same PNG pair, writing its usual diff picture. The
processes are started and timed by bench/peers/ProcessTimer.cpp (posix_spawn
and wait4: no shell or interpreter between the clock and the tool), in turns,
round after round; medians of RUNS runs, and the median peak memory.

Like for like: odiff counts anti-aliased pixels as differences unless given
--antialiasing; vellaro-diff leaves them out unless given --include-aa. Each
option set is compared with its match, and before anything is timed the
counts of both option sets are held against the peers'.

Then the 4K pair as JPEG and as WebP (Debian's cjpeg at quality 90 and
cwebp at 80, from the PNGs), decoded and compared by vellaro-diff and by
odiff, with the same rule on both sides (anti-aliased pixels counted).

Then pages taller than the memory budget lets be held whole: the tall page
compared whole and a band of rows at a time (--max-memory 64M), and the
tall page lengthened to 3446 x 60,000 (its rows over and over), against
odiff and blazediff, anti-aliased pixels counted by all: time, peak, and
what the peers do where they cannot.

Then the WebAssembly build against the native library, one comparison of
the 4K pair through the C interface (bench/peers/ComparePair.c), as whole
processes (node and the module) and in a process that has compared before.

Usage: bench-peers.py NATIVE_BUILD_DIR PEERS_DIR WORK_DIR [RUNS] [WASM_BUILD_DIR]"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys

SIZES = [("board", "381 x 286, the practice board's first pair"),
         ("hd", "1920 x 1080, generated landscape, 36 differences"),
         ("4k", "3840 x 2160, generated landscape, 36 differences"),
         ("photos", "3840 x 2160, two noisy photographs of one scene, RGBA PNGs of about 16 MB, 36 differences"),
         ("tall", "3446 x 10728, a long web page (text, edges, photographs) rendered by Chromium, 12 changes")]
LARGE = ("hd", "4k", "photos", "tall")
# The whole run against decoding both pictures at once, as the tool does.
DECODE_GOAL = 1.5
WASM_GOAL = 3.0
# A page compared a band at a time against the same page whole: time, and
# the share of odiff's peak.
BANDED_TIME_GOAL = 1.5
BANDED_PEAK_SHARE = 0.25
LONG_ROWS = 60000
# The like-for-like pairs: (ours, peer).
MATCHES = [("vellaro-diff", "odiff --antialiasing"), ("vellaro-diff --include-aa", "odiff")]


def regions(lines):
    return [tuple(int(v) for v in line.split()) for line in lines.strip().splitlines()]


def check_forms_agree(diff, work):
    """The game's rule on a pair finds the capture form's regions, click points
    moved by the left picture's place in the 800 x 600 window (10, 600 - 128 - 286)."""
    capture = regions(subprocess.run([diff, os.path.join(work, "board-capture.bmp")],
                                     capture_output=True, text=True).stdout)
    pair = regions(subprocess.run([diff, "--rule", "assistant", os.path.join(work, "board-left.png"),
                                   os.path.join(work, "board-right.png")], capture_output=True, text=True).stdout)
    moved = [r[:5] + (r[5] - 10, r[6] - 186) for r in capture]
    if not capture or moved != pair:
        print(f"the two forms disagree on the board pair:\n  capture {capture}\n  pair    {pair}")
        return False
    print(f"checked: the game's rule on the pair gives the capture form's {len(pair)} regions on the board pair")
    return True


def count_of(argv, pattern):
    run = subprocess.run(argv, capture_output=True, text=True)
    found = re.search(pattern, run.stdout + run.stderr)
    return int(found.group(1)) if found else 0


def within(mine, theirs):
    return abs(mine - theirs) <= max(10, 0.02 * theirs)


def check_counts_agree(diff, peers, work, size):
    """Without anti-aliasing detection vellaro-diff and odiff count the very same differing pixels (the same
    YIQ measure and threshold). With it, vellaro-diff is within 2 % (or 10 pixels) of pixelmatch, which applies
    the published detector as we do, and of odiff wherever odiff and pixelmatch agree that closely."""
    left, right = (os.path.join(work, f"{size}-{side}.png") for side in ("left", "right"))
    odiff = os.path.join(peers, "node_modules", "@odiff", "linux-x64", "odiff")
    pixelmatch = os.path.join(peers, "node_modules", "pixelmatch", "bin", "pixelmatch")
    out = os.path.join(work, "check-peer.png")
    every = count_of([diff, left, right, "--include-aa", "--json"], r'"differentPixels":(\d+)')
    every_odiff = count_of([odiff, left, right, out], r"Found (\d+) different pixels")
    mine = count_of([diff, left, right, "--json"], r'"differentPixels":(\d+)')
    theirs = count_of([odiff, left, right, out, "--antialiasing"], r"Found (\d+) different pixels")
    reference = count_of(["node", pixelmatch, left, right, out, "0.1"], r"different pixels: (\d+)")
    print(f"checked: {size}: all differing pixels: vellaro-diff --include-aa {every}, odiff {every_odiff};"
          f" anti-aliasing left out: vellaro-diff {mine}, pixelmatch {reference}, odiff --antialiasing {theirs}")
    agree = every == every_odiff and within(mine, reference)
    if not within(theirs, reference):
        print(f"         odiff --antialiasing and pixelmatch are {100 * abs(theirs - reference) / reference:.1f} % apart"
              " here: odiff's anti-aliasing test is not the published one")
    elif not within(mine, theirs):
        agree = False
    return agree


def commands(native, peers, work, size):
    left = os.path.join(work, f"{size}-left.png")
    right = os.path.join(work, f"{size}-right.png")
    out = os.path.join(work, "out")
    diff = os.path.join(native, "vellaro-diff")
    tools = {
        "vellaro-diff": [diff, left, right, "--diff", f"{out}-vellaro.png"],
        "vellaro-diff --include-aa": [diff, left, right, "--include-aa", "--diff", f"{out}-vellaro-aa.png"],
        "decode only": [os.path.join(native, "vellaro_pairs"), "decode", left, right],
        "decode both at once": [os.path.join(native, "vellaro_pairs"), "decode-together", left, right],
    }
    odiff = os.path.join(peers, "node_modules", "@odiff", "linux-x64", "odiff")
    if os.path.exists(odiff):
        tools["odiff"] = [odiff, left, right, f"{out}-odiff.png"]
        tools["odiff --antialiasing"] = [odiff, left, right, f"{out}-odiff-aa.png", "--antialiasing"]
    blazediff = blazediff_program(peers)
    if blazediff:
        tools["blazediff"] = [blazediff, left, right, f"{out}-blazediff.png"]
        tools["blazediff -a"] = [blazediff, left, right, f"{out}-blazediff-aa.png", "-a"]
    pixelmatch = os.path.join(peers, "node_modules", "pixelmatch", "bin", "pixelmatch")
    node = shutil.which("node")
    if os.path.exists(pixelmatch) and node:
        tools["pixelmatch"] = [node, pixelmatch, left, right, f"{out}-pixelmatch.png"]
    compare = shutil.which("compare")
    if compare:
        tools["ImageMagick compare"] = [compare, "-metric", "AE", left, right, f"{out}-magick.png"]
    return tools


def blazediff_program(peers):
    program = os.path.join(peers, "node_modules", "@blazediff", "bin-linux-x64", "blazediff")
    return program if os.path.exists(program) else None


def measure(timer, work, tools, runs):
    listing = os.path.join(work, "commands.txt")
    with open(listing, "w") as f:
        for name, argv in tools.items():
            f.write("\t".join([name] + argv) + "\n")
    result = subprocess.run([timer, str(runs), listing], capture_output=True, text=True, check=True)
    measured = {}
    for line in result.stdout.splitlines():
        entry = json.loads(line)
        measured[entry["name"]] = (statistics.median(entry["ms"]), statistics.median(entry["peakKb"]) / 1024)
    return measured


def main():
    native, peers, work = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 11
    os.makedirs(work, exist_ok=True)
    subprocess.run([os.path.join(native, "vellaro_pairs"), "write", work], check=True)
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run([sys.executable, os.path.join(here, "make-page-pair.py"), work, work], check=True)
    diff = os.path.join(native, "vellaro-diff")
    odiff = os.path.join(peers, "node_modules", "@odiff", "linux-x64", "odiff")
    if not check_forms_agree(diff, work):
        return 1
    if os.path.exists(odiff) and not all([check_counts_agree(diff, peers, work, s) for s, _ in SIZES]):
        print("the differing pixel counts do not agree")
        return 1

    failures, met = [], []
    # A child's peak memory counts the memory of the timer that started it
    # (the kernel carries it over the exec): below that floor, two peaks
    # cannot be told apart.
    floor = measure(os.path.join(native, "process_timer"), work, {"floor": ["/bin/true"]}, 3)["floor"][1]
    print(f"\nwhole processes, medians of {runs} runs each, taken in turns (peaks of {floor:.1f} MB are the floor)")
    print(f"{'pair':6} {'tool':27} {'median':>10} {'x ours':>8} {'peak memory':>12}")
    for size, what in SIZES:
        tools = commands(native, peers, work, size)
        medians = measure(os.path.join(native, "process_timer"), work, tools, runs)
        for name, (ms, mb) in medians.items():
            counts_aa = ("odiff", "blazediff", "vellaro-diff --include-aa")
            mine = "vellaro-diff --include-aa" if name in counts_aa else "vellaro-diff"
            print(f"{size:6} {name:27} {ms:7.1f} ms {ms / medians[mine][0]:7.2f}x {mb:8.1f} MB")
        print(f"       ({what})")
        for ours, peer in MATCHES:
            if peer not in medians:
                continue
            ratio = medians[peer][0] / medians[ours][0]
            goal = 1.3 if size in LARGE else 1.0
            if ratio < goal:
                failures.append(f"{size}: {ours} at {ratio:.2f}x of {peer}'s speed, {goal}x wanted")
            if medians[ours][1] <= floor + 0.05 and medians[peer][1] <= floor + 0.05:
                met.append(f"{size}: {ours} and {peer} both peak below the measuring floor of {floor:.1f} MB")
            elif medians[ours][1] >= medians[peer][1]:
                failures.append(f"{size}: {ours} peaks at {medians[ours][1]:.1f} MB, {peer} at "
                                f"{medians[peer][1]:.1f} MB")
        together = medians["vellaro-diff"][0] / medians["decode both at once"][0]
        line = (f"{size}: whole run within {DECODE_GOAL}x of decoding both pictures at once ({together:.2f}x;"
                f" {medians['vellaro-diff'][0] / medians['decode only'][0]:.2f}x of decoding them one after the other)")
        if size in LARGE:
            (met if together <= DECODE_GOAL else failures).append(line)
    format_rows(native, peers, work, runs, floor, met, failures)
    page_rows(native, peers, work, runs, met, failures)
    wasm = sys.argv[5] if len(sys.argv) > 5 else ""
    if wasm:
        wasm_rows(native, wasm, work, runs, met, failures)
    for m in met:
        print(f"met    {m}")
    for f in failures:
        print(f"MISSED {f}")
    if not any("odiff" in f for f in failures):
        print("met    at least 1.3x faster than odiff from 1080p up in both option sets, not behind it on the"
              " board pair, and below its peak memory on every pair")
    return 1 if failures else 0


def format_rows(native, peers, work, runs, floor, met, failures):
    """The 4K pair as JPEG and as lossy WebP against odiff: time and peak, the same counts first."""
    odiff = os.path.join(peers, "node_modules", "@odiff", "linux-x64", "odiff")
    if not os.path.exists(odiff):
        return
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run(["bash", os.path.join(here, "format-pairs.sh"), work, "4k"], check=True)
    diff = os.path.join(native, "vellaro-diff")
    print(f"\nthe 4K pair in other kinds, medians of {runs} runs each, anti-aliased pixels counted by both")
    print(f"{'pair':9} {'tool':27} {'median':>10} {'x ours':>8} {'peak memory':>12}")
    for kind in ("jpg", "webp"):
        left, right = (os.path.join(work, f"4k-{side}.{kind}") for side in ("left", "right"))
        out = os.path.join(work, f"out-{kind}")
        mine = count_of([diff, left, right, "--include-aa", "--json"], r'"differentPixels":(\d+)')
        theirs = count_of([odiff, left, right, f"{out}-odiff.png"], r"Found (\d+) different pixels")
        if abs(mine - theirs) > max(1, theirs // 100):
            failures.append(f"4k.{kind}: vellaro-diff counts {mine}, odiff {theirs}: more than 1 % apart")
        tools = {"vellaro-diff --include-aa": [diff, left, right, "--include-aa", "--diff", f"{out}-vellaro.png"],
                 "odiff": [odiff, left, right, f"{out}-odiff.png"],
                 "decode both at once": [os.path.join(native, "vellaro_pairs"), "decode-together", left, right]}
        medians = measure(os.path.join(native, "process_timer"), work, tools, runs)
        ours = medians["vellaro-diff --include-aa"]
        for name, (ms, mb) in medians.items():
            print(f"4k.{kind:5} {name:27} {ms:7.1f} ms {ms / ours[0]:7.2f}x {mb:8.1f} MB")
        print(f"          (counts: vellaro-diff {mine}, odiff {theirs})")
        peer = medians["odiff"]
        line = (f"4k.{kind}: {peer[0] / ours[0]:.2f}x odiff's speed, peak {ours[1]:.1f} MB against its "
                f"{peer[1]:.1f} MB")
        (met if peer[0] > ours[0] and (ours[1] < peer[1] or ours[1] <= floor + 0.05) else failures).append(line)


def outcome(argv):
    """What a tool says of a pair: its exit status and the pixels it counts (or its last words)."""
    run = subprocess.run(argv, capture_output=True, text=True)
    text = run.stdout + run.stderr
    found = re.search(r'# (\d+) of \d+ pixels differ|Found (\d+) different pixels|"diffCount":(\d+)', text)
    if found:
        return run.returncode, int(next(g for g in found.groups() if g is not None))
    words = text.strip().splitlines()
    return run.returncode, words[-1][:100] if words else ""


def page_rows(native, peers, work, runs, met, failures):
    """The tall page whole and in bands, and a page of LONG_ROWS rows, against the peers."""
    odiff = os.path.join(peers, "node_modules", "@odiff", "linux-x64", "odiff")
    blazediff = blazediff_program(peers)
    diff = os.path.join(native, "vellaro-diff")
    for side in ("left", "right"):
        subprocess.run([os.path.join(native, "vellaro_pairs"), "lengthen", os.path.join(work, f"tall-{side}.png"),
                        os.path.join(work, f"long-{side}.png"), str(LONG_ROWS)], check=True)
    pages = {"tall": "3446 x 10728", "long": f"3446 x {LONG_ROWS}, the tall page's rows over and over"}
    medians, ours = {}, {}
    print(f"\npages beyond the budget, anti-aliased pixels counted by all (the long page: medians of 3 runs)")
    print(f"{'page':6} {'tool':44} {'median':>10} {'x whole':>8} {'peak memory':>12}  status, count")
    for page, what in pages.items():
        left, right = (os.path.join(work, f"{page}-{side}.png") for side in ("left", "right"))
        out = os.path.join(work, f"out-{page}")
        tools = {"vellaro-diff --include-aa": [diff, left, right, "--include-aa", "--diff", f"{out}-vellaro.png"]}
        if page == "tall":
            tools["vellaro-diff --include-aa --max-memory 64M"] = tools["vellaro-diff --include-aa"] + [
                "--max-memory", "64M"]
        if os.path.exists(odiff):
            tools["odiff"] = [odiff, left, right, f"{out}-odiff.png"]
        if blazediff:
            tools["blazediff"] = [blazediff, left, right, f"{out}-blazediff.png"]
        said = {name: outcome(argv) for name, argv in tools.items()}
        timed = measure(os.path.join(native, "process_timer"), work, tools, runs if page == "tall" else 3)
        base = timed["vellaro-diff --include-aa"][0]
        for name, (ms, mb) in timed.items():
            print(f"{page:6} {name:44} {ms:7.1f} ms {ms / base:7.2f}x {mb:8.1f} MB  {said[name][0]}, {said[name][1]}")
            medians[(page, name)] = (ms, mb)
        print(f"       ({what})")
        ours[page] = said["vellaro-diff --include-aa"]
        if ours[page][0] != 1 or any(s[0] == 1 and s[1] != ours[page][1] for s in said.values()):
            failures.append(f"{page}: vellaro-diff did not find the peers' count: {said}")
    whole = medians[("tall", "vellaro-diff --include-aa")]
    banded = medians[("tall", "vellaro-diff --include-aa --max-memory 64M")]
    (met if banded[0] <= BANDED_TIME_GOAL * whole[0] else failures).append(
        f"tall: in bands within {BANDED_TIME_GOAL}x of whole ({banded[0] / whole[0]:.2f}x)")
    if ("tall", "odiff") in medians:
        peak = medians[("tall", "odiff")][1]
        (met if banded[1] < BANDED_PEAK_SHARE * peak else failures).append(
            f"tall: in bands, peak {banded[1]:.1f} MB, below {BANDED_PEAK_SHARE} of odiff's {peak:.1f} MB")
    (met if ours["long"][0] == 1 else failures).append(
        f"long: 3446 x {LONG_ROWS} compared within the default budget, peak "
        f"{medians[('long', 'vellaro-diff --include-aa')][1]:.1f} MB")


def wasm_rows(native, wasm, work, runs, met, failures):
    """The 4K pair through the C interface: native against WebAssembly under node."""
    runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wasi-run.mjs")
    node = shutil.which("node")
    tools = {"library, native": [os.path.join(native, "compare_pair"), "4k-left.png", "4k-right.png", "cp-native.png"],
             "library, WebAssembly": [node, runner, os.path.join(wasm, "compare_pair"), "4k-left.png",
                                      "4k-right.png", "cp-wasm.png"]}
    # The module reads what the folder it runs in holds: the timer runs in the work folder.
    listing = os.path.join(work, "wasm-commands.txt")
    with open(listing, "w") as f:
        for name, argv in tools.items():
            f.write("\t".join([name] + argv) + "\n")
    timed = subprocess.run([os.path.join(native, "process_timer"), str(runs), listing], capture_output=True,
                           text=True, check=True, cwd=work)
    medians = {}
    for line in timed.stdout.splitlines():
        entry = json.loads(line)
        medians[entry["name"]] = (statistics.median(entry["ms"]), statistics.median(entry["peakKb"]) / 1024)
    # In a process that has compared before: the times of comparisons 2 to 6 of one run.
    warm = {}
    for name, argv in tools.items():
        # Its exit status is the comparison's: 1 says the pictures differ.
        run = subprocess.run(argv + ["7"], capture_output=True, text=True, cwd=work)
        if run.returncode not in (0, 1):
            raise RuntimeError(f"{name}: status {run.returncode}: {run.stderr.strip()}")
        out = run.stdout
        times = [float(m) for m in re.findall(r"comparison \d+: ([0-9.]+) ms", out)]
        warm[name] = statistics.median(times[1:])
    print("\nthe 4K pair through the C interface, the difference picture as PNG")
    for name, (ms, mb) in medians.items():
        print(f"4k     {name:27} {ms:7.1f} ms whole process, {warm[name]:7.1f} ms a comparison after the first,"
              f" {mb:6.1f} MB")
    whole = medians["library, WebAssembly"][0] / medians["library, native"][0]
    again = warm["library, WebAssembly"] / warm["library, native"]
    (met if again <= WASM_GOAL else failures).append(
        f"4k: WebAssembly within {WASM_GOAL}x of native once loaded ({again:.2f}x, one thread against all cores)")
    (met if whole <= WASM_GOAL else failures).append(
        f"4k: WebAssembly within {WASM_GOAL}x of native as whole processes ({whole:.2f}x: node starts and the"
        " module touches its memory for the first time)")


if __name__ == "__main__":
    sys.exit(main())
