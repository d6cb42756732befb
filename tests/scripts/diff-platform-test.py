#!/usr/bin/python3
"""vellaro-diff built for another platform answers as the Linux x86-64 one
does, byte for byte: the library's cases (diff_cases: statuses, problems,
JSON and every picture), the C interface's own tests, and the command's
cases (text, JSON, every output file, trouble, batch folders and report,
earlier outputs replaced, a failed run leaving them as they were).

Usage: diff-platform-test.py --name NAME --build DIR --reference DIR --pairs DIR --work DIR
                             [--runner WORDS] [--suffix .exe] [--no-command] [--quick]

--reference is the Linux x86-64 build of the comparer (its diff_cases and
vellaro-diff give the expected answers), --pairs a folder of the bench's
pairs (vellaro_pairs write), --runner the words that run one of the
platform's programs here (qemu-aarch64, scripts/wine-run.sh, node
scripts/wasi-run.mjs, tests/scripts/musl-chroot-run.sh ROOT); the work
folder must be where the runner can reach it.
"""
import argparse
import os
import shutil
import subprocess
import sys

# The command's cases: the arguments, with {p} for the pairs' folder as
# the case's folder reaches it; what each writes is compared too.
COMMAND_CASES = [
    ("the self-check", ["--self-check"]),
    ("pair, text", ["{p}/board-left.png", "{p}/board-right.png"]),
    ("pair, JSON", ["{p}/board-left.png", "{p}/board-right.png", "--json"]),
    ("pair, PNG pictures", ["{p}/board-left.png", "{p}/board-right.png", "--diff", "d.png", "--annotate", "a.png"]),
    ("pair, BMP picture and settings",
     ["{p}/board-left.png", "{p}/board-right.png", "--diff", "d.bmp", "--threshold", "0.05", "--gap", "2",
      "--ignore", "0,0,40,40", "--count-moved-edges"]),
    ("the game's rule, every picture",
     ["--rule", "assistant", "{p}/board-left.png", "{p}/board-right.png", "--marks", "m.png", "--diffmap", "dm.pgm",
      "--overlay", "o.bmp", "--annotate", "a.png", "--json"]),
    ("a capture", ["{p}/board-capture.bmp", "--overlay", "o.png"]),
    ("1080p on all cores", ["{p}/hd-left.png", "{p}/hd-right.png", "--json", "--diff", "d.png"]),
    ("pictures of other sizes", ["{p}/photo-0.png", "{p}/photo-1.png", "--diff", "d.png"]),
    ("a missing picture", ["{p}/missing.png", "{p}/board-right.png"]),
    ("a bad threshold", ["{p}/board-left.png", "{p}/board-right.png", "--threshold", "2"]),
    ("an output over an input", ["{p}/board-left.png", "{p}/board-right.png", "--diff", "{p}/board-left.png"]),
    ("usage", ["--help"]),
]


def run(words, cwd):
    result = subprocess.run(words, cwd=cwd, capture_output=True, timeout=600)
    return result.returncode, result.stdout, result.stderr


def files_of(folder):
    """Every file under `folder`, by relative name, with its bytes."""
    found = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


class Platform:
    def __init__(self, args):
        self.args = args
        self.runner = args.runner.split() if args.runner else []
        self.failures = []

    def program(self, build, name, suffix=""):
        return os.path.join(build, name + suffix)

    def check(self, what, ok, detail=""):
        print(f"{'ok    ' if ok else 'FAILED'} {self.args.name}: {what}{': ' + detail if detail and not ok else ''}")
        if not ok:
            self.failures.append(what)

    def library_cases(self):
        quick = ["--quick"] if self.args.quick else []
        ref = run([self.program(self.args.reference, "diff_cases")] + quick, self.args.pairs)
        got = run(self.runner + [self.program(self.args.build, "diff_cases", self.args.suffix)] + quick,
                  self.args.pairs)
        self.check("the library's cases give the same bytes", got[0] == 0 and got[1] == ref[1],
                   f"status {got[0]}, {got[2][-300:]!r}")

    def c_interface(self):
        work = os.path.join(self.args.work, "c-interface")
        os.makedirs(work, exist_ok=True)
        got = run(self.runner + [self.program(self.args.build, "vellaro_diff_c_tests", self.args.suffix)], work)
        self.check("the C interface's tests pass", got[0] == 0, (got[1] + got[2]).decode(errors="replace")[-400:])

    def command_case(self, name, words, prepare=None):
        """Runs one case in a fresh folder for each build; compares status, output and files."""
        outcomes = []
        for who, build, runner, suffix in (("expected", self.args.reference, [], ""),
                                           (self.args.name, self.args.build, self.runner, self.args.suffix)):
            folder = os.path.join(self.args.work, "command", who, name.replace(" ", "-").replace(",", ""))
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            if prepare:
                prepare(folder)
            pairs = os.path.relpath(self.args.pairs, folder)
            argv = [w.replace("{p}", pairs) for w in words]
            status, out, err = run(runner + [self.program(build, "vellaro-diff", suffix)] + argv, folder)
            outcomes.append((status, out, err, files_of(folder)))
        expected, got = outcomes
        same = expected == got
        detail = "" if same else (f"status {got[0]} (expected {expected[0]}), stdout same {got[1] == expected[1]}, "
                                  f"stderr {got[2][-200:]!r} (expected {expected[2][-200:]!r}), files "
                                  f"{sorted(got[3])} (expected {sorted(expected[3])})")
        self.check(f"the command: {name}", same, detail)

    def command_cases(self):
        for name, words in COMMAND_CASES:
            self.command_case(name, words)

        def earlier(folder):
            for name in ("d.png", "a.png"):
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(b"earlier " + name.encode())
        self.command_case("earlier outputs replaced",
                          ["{p}/board-left.png", "{p}/board-right.png", "--diff", "d.png", "--annotate", "a.png"],
                          earlier)
        self.command_case("a failed run leaves earlier outputs",
                          ["{p}/board-left.png", "{p}/board-right.png", "--diff", "d.png", "--annotate",
                           "no-such-folder/a.png"], earlier)

        def folders(folder):
            for side, names in (("left", ("board.png", "hd.png", "old.png")), ("right", ("board.png", "hd.png"))):
                os.makedirs(os.path.join(folder, side, "sub"))
                for n in names:
                    source = "board-left.png" if n == "old.png" else n.replace(".png", f"-{side}.png")
                    shutil.copy(os.path.join(self.args.pairs, source), os.path.join(folder, side, "sub", n))
            os.makedirs(os.path.join(folder, "report"))
            with open(os.path.join(folder, "report", "index.html"), "w") as f:
                f.write("an earlier report")
        self.command_case("folders, pictures and report",
                          ["--batch", "left", "right", "--out", "out", "--report", "report"], folders)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--name", "--build", "--reference", "--pairs", "--work"):
        parser.add_argument(option, required=True)
    parser.add_argument("--runner", default="")
    parser.add_argument("--suffix", default="")
    parser.add_argument("--no-command", action="store_true")
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    for option in ("build", "reference", "pairs", "work"):
        setattr(args, option, os.path.abspath(getattr(args, option)))
    os.makedirs(args.work, exist_ok=True)
    platform = Platform(args)
    platform.library_cases()
    platform.c_interface()
    if not args.no_command:
        platform.command_cases()
    if platform.failures:
        print(f"{args.name}: {len(platform.failures)} failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
