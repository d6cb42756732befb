#!/usr/bin/python3
"""Pictures larger than the memory budget are compared a band of rows at a
time, and nothing a caller sees may change with it.

1. Every pair the bench writes (PNG, JPEG, WebP, TIFF, BMP), and generated
   pairs whose regions, joins and anti-aliased edges cross band borders, are
   compared with the default budget (whole pictures) and with budgets small
   enough for bands of a few rows: the JSON (counts, regions in order, click
   points, lines and columns), the difference picture and the annotated
   picture must be the same bytes.
2. A budget too small even for bands is "too-large", naming the budget.
3. With --tall: a 3000 x 200,000 pair with a few changes compares within
   the default budget, its peak memory far below one picture's 2.4 GB (the
   plain build only: a sanitizer's shadow memory is not the program's).

Usage: banded-path-test.py VELLARO_DIFF VELLARO_PAIRS WORK_DIR [--tall]
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import zlib


def png_file(path, width, height, row_of):
    """A PNG written a row at a time (filter none, RGB), never whole in memory."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    packer = zlib.compressobj(1)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        pending = []
        size = 0
        for y in range(height):
            pending.append(packer.compress(b"\x00" + row_of(y)))
            size += len(pending[-1])
            if size > (1 << 20):
                f.write(chunk(b"IDAT", b"".join(pending)))
                pending, size = [], 0
        pending.append(packer.flush())
        f.write(chunk(b"IDAT", b"".join(pending)))
        f.write(chunk(b"IEND", b""))


def scene_rows(width, marks):
    """A row maker: a soft gradient with sharp dark bars (anti-aliased edges
    where a bar's edge is grey), and `marks` (y0, y1, x0, x1, value) painted
    over it."""
    def row(y):
        out = bytearray()
        for x in range(width):
            v = 200 + (x * 3 + y) % 40
            if (x // 9 + y // 11) % 5 == 0:
                v = 30 if x % 9 else 120  # a bar, its left column grey
            for y0, y1, x0, x1, value in marks:
                if y0 <= y < y1 and x0 <= x < x1:
                    v = value
            out += bytes((v, v, v))
        return bytes(out)

    return row


def generated_pairs(work):
    """Pairs whose differences cross band borders, as the issue lists them."""
    width, height = 61, 300
    cases = {
        "spanning": [(3, 290, 20, 24, 0)],  # one region over many bands
        "joining": [(10, 150, 5, 8, 0), (10, 150, 30, 33, 0), (148, 152, 5, 33, 0)],  # two joined far below
        "edges": [(y, y + 1, 0, width, 90) for y in range(0, height, 7)],  # edges on every few rows
        "ends": [(0, 1, 0, width, 0), (height - 1, height, 0, width, 0)],  # the first and the last row
        "every-row": [(0, height, 40, 41, 255)],  # a change on every row
    }
    pairs = []
    for name, marks in cases.items():
        left = os.path.join(work, name + "-left.png")
        right = os.path.join(work, name + "-right.png")
        png_file(left, width, height, scene_rows(width, []))
        png_file(right, width, height if name != "ends" else height + 13, scene_rows(width, marks))
        pairs.append((left, right))
    return pairs


def bench_pairs(pairs_tool, work):
    folder = os.path.join(work, "pairs")
    os.makedirs(folder, exist_ok=True)
    subprocess.run([pairs_tool, "write", folder], check=True, stdout=subprocess.DEVNULL)
    names = sorted(os.listdir(folder))
    pairs = []
    for name in names:
        if "-left" in name:
            other = name.replace("-left", "-right")
            if other in names:
                pairs.append((os.path.join(folder, name), os.path.join(folder, other)))
    return pairs


def compare(tool, left, right, work, budget=None):
    """The JSON and the bytes of the two pictures drawn."""
    diff = os.path.join(work, "diff.png")
    annotated = os.path.join(work, "annotated.png")
    for path in (diff, annotated):
        if os.path.exists(path):
            os.remove(path)
    args = [tool, left, right, "--json", "--diff-lines", "--diff-cols", "--diff", diff, "--annotate", annotated]
    if budget is not None:
        args += ["--max-memory", str(budget)]
    run = subprocess.run(args, capture_output=True, text=True)
    result = json.loads(run.stdout)
    drawn = []
    for path in (diff, annotated):
        drawn.append(open(path, "rb").read() if os.path.exists(path) else None)
    return run.returncode, result, drawn


def smallest_budget(tool, left, right, work):
    """The smallest power of two the pair fits in."""
    budget = 1 << 12
    while budget < (1 << 34):
        status, result, _ = compare(tool, left, right, work, budget)
        if status != 2:
            return budget
        if result.get("trouble") != "too-large":
            raise AssertionError("%s: %s" % (left, result))
        budget *= 2
    raise AssertionError("%s never fits" % left)


def check_equal(tool, pairs, work):
    failures = []
    for left, right in pairs:
        whole = compare(tool, left, right, work)
        least = smallest_budget(tool, left, right, work)
        for budget in (least, least * 3 // 2):
            banded = compare(tool, left, right, work, budget)
            if banded != whole:
                what = [n for n, a, b in zip(("status", "json", "pictures"), whole, banded) if a != b]
                failures.append("%s at %d bytes: %s differ" % (os.path.basename(left), budget, ", ".join(what)))
        print("%s: same at %d and %d bytes" % (os.path.basename(left), least, least * 3 // 2))
    return failures


def check_refusal(tool, pair, work):
    status, result, drawn = compare(tool, pair[0], pair[1], work, 1000)
    if status != 2 or result.get("trouble") != "too-large" or "budget of 1000 bytes" not in result["message"]:
        return ["a budget of 1000 bytes: %s" % result]
    if drawn != [None, None]:
        return ["a refused comparison wrote a picture"]
    return []


def check_tall(tool, work):
    width, height = 3000, 200000
    left = os.path.join(work, "tall-left.png")
    right = os.path.join(work, "tall-right.png")
    base = b"".join(bytes((150 + x % 50,)) * 3 for x in range(width))
    changed = bytes(3 * width)
    png_file(left, width, height, lambda y: base)
    marks = {7, 65535, 65536, 123457, height - 1}
    png_file(right, width, height, lambda y: changed if y in marks else base)
    diff = os.path.join(work, "tall-diff.png")
    child = subprocess.Popen([tool, left, right, "--json", "--diff", diff], stdout=subprocess.PIPE)
    out = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    result = json.loads(out)
    failures = []
    # Where the changed rows meet, the ramp's edge may be anti-aliased.
    found = result["differentPixels"] + result["antiAliasedPixels"]
    if os.waitstatus_to_exitcode(status) != 1 or found != 5 * width:
        failures.append("the tall pair: %s" % result)
    # The two rows side by side are one region.
    if sorted(r["top"] for r in result["regions"]) != [7, 65535, 123457, height - 1]:
        failures.append("the tall pair's regions: %s" % result["regions"])
    peak = usage.ru_maxrss * 1024
    picture = 4 * width * height
    print("the tall pair: %d differing pixels, peak %.1f MB (one picture %.1f MB)"
          % (result["differentPixels"], peak / 1e6, picture / 1e6))
    if peak * 16 > picture:
        failures.append("the tall pair's peak %.1f MB is not far below a picture's %.1f MB"
                        % (peak / 1e6, picture / 1e6))
    return failures


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    tool, pairs_tool, work = argv[1], argv[2], argv[3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    pairs = bench_pairs(pairs_tool, work) + generated_pairs(work)
    failures = check_equal(tool, pairs, work)
    failures += check_refusal(tool, pairs[0], work)
    if "--tall" in argv[4:]:
        failures += check_tall(tool, work)
    for failure in failures:
        print("FAILED: " + failure)
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
