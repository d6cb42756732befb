#!/usr/bin/python3
"""vellaro-odiff held against odiff itself: the same command lines, given to
odiff (from the npm registry, at the bench's version) and to the npm
package's vellaro-odiff (on the native program), print the same parsable
line and end with the same status; each writes its difference picture in
the same cases, and neither touches one that is there when the pictures
match. Pairs of flat shapes drawn without anti-aliasing, so that the two
tools' anti-aliasing detectors have nothing to tell apart.

Usage: odiff-command-test.py VELLARO_DIFF PEERS_PACKAGE_JSON NODE_PACKAGE_DIR WORK_DIR
"""
import os
import shutil
import subprocess
import sys

from peers import install_peers

# The command lines, {a} {b}... standing for the pictures, {d} for the diff path.
LINES = [
    "{a} {b} --parsable-stdout",
    "{a} {b} {d} --parsable-stdout --output-diff-lines",
    "{a} {b} --parsable-stdout --output-diff-cols",
    "{a} {b} --parsable-stdout --output-diff-lines --output-diff-cols",
    "{a} {a} {d} --parsable-stdout --output-diff-lines",
    "{a} {wide} --parsable-stdout --fail-on-layout",
    "{a} {wide} --parsable-stdout --output-diff-lines --output-diff-cols",
    "{a} {tall} {d} --parsable-stdout --output-diff-lines --output-diff-cols",
    "{a} {b} --parsable-stdout -i 30:20-49:39",
    "{a} {b} --parsable-stdout --ignore=30:20-49:39,70:50-79:59",
    "{a} {faint} --parsable-stdout",
    "{a} {faint} --parsable-stdout -t 0.01",
    "{a} {faint} --parsable-stdout --threshold=0.01 --aa",
    "{a} {b} {d} --parsable-stdout --diff-overlay",
    "{a} {b} {d} --parsable-stdout --diff-overlay 0.3 --diff-color #00aa55",
    "{a} {b} {d} --parsable-stdout --diff-mask --reduce-ram-usage",
    "{a} {missing} --parsable-stdout",
    "{a} {b} {d}",
    "{a} {a} {d}",
    "{a} --parsable-stdout",
    "{a} {b} --bogus",
]


def magick(*args):
    subprocess.run(["convert", *args], check=True)


def pictures(work):
    p = {name: os.path.join(work, f"{name}.png") for name in ("a", "b", "wide", "tall", "faint")}
    shapes = ["+antialias", "-fill", "#336699", "-draw", "rectangle 10,10 29,24", "-fill", "#cc8844",
              "-draw", "circle 60,40 60,52"]
    magick("-size", "100x70", "xc:#f6f7f9", *shapes, p["a"])
    magick(p["a"], "+antialias", "-fill", "#202020", "-draw", "rectangle 35,25 44,32", "-fill", "#f6f7f9",
           "-draw", "point 75,55", p["b"])
    magick("-size", "108x70", "xc:#f6f7f9", *shapes, p["wide"])
    magick("-size", "100x73", "xc:#f6f7f9", *shapes, p["tall"])
    magick(p["a"], "+antialias", "-fill", "#f1f2f4", "-draw", "rectangle 80,5 95,12", p["faint"])
    p["missing"] = os.path.join(work, "missing.png")
    return p


def run_one(program, line, files, diff):
    args = [part.format(d=diff, **files) for part in line.split()]
    run = subprocess.run(program + args, capture_output=True, text=True, timeout=60)
    return run.returncode, run.stdout.strip(), os.path.exists(diff)


def main():
    program, peers_json, package, work = sys.argv[1:5]
    shutil.rmtree(os.path.join(work, "pairs"), ignore_errors=True)
    os.makedirs(os.path.join(work, "pairs"))
    odiff, _ = install_peers(peers_json, work)
    files = pictures(os.path.join(work, "pairs"))
    ours = ["node", os.path.join(package, "bin", "vellaro-odiff.js")]
    os.environ["VELLARO_DIFF_BINARY"] = program
    failures = []
    for line in LINES:
        answers = {}
        for name, command in (("odiff", [odiff]), ("vellaro-odiff", ours)):
            diff = os.path.join(work, "pairs", f"{name}-diff.png")
            if os.path.exists(diff):
                os.remove(diff)
            answers[name] = run_one(command, line, files, diff)
        if answers["odiff"] != answers["vellaro-odiff"]:
            failures.append(f"{line}: odiff (status, stdout, diff written) {answers['odiff']}, "
                            f"vellaro-odiff {answers['vellaro-odiff']}")
    print(f"{len(LINES) - len(failures)} of {len(LINES)} command lines answered as odiff answers them")
    # A picture already at the diff path stays as it is when the pictures match.
    kept = os.path.join(work, "pairs", "kept.png")
    shutil.copy(files["b"], kept)
    status, _, _ = run_one(ours, "{a} {a} {d}", files, kept)
    with open(kept, "rb") as k, open(files["b"], "rb") as b:
        if status != 0 or k.read() != b.read():
            failures.append("a match replaced the picture at the diff path")
    if any("vellaro-odiff-" in name for name in os.listdir(os.path.join(work, "pairs"))):
        failures.append("a scratch picture was left beside the diff path")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
