#!/usr/bin/python3
"""The static checks of the programs this machine cannot run refuse what
the user's machine would refuse: each case puts one fault into a copy of a
release program and expects binary-check.py to name it.

Usage: binary-check-test.py RELEASE_FOLDER
"""
import importlib.util
import io
import os
import struct
import sys
import tempfile
from contextlib import redirect_stderr, redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
# binary-check.py, loaded as a module (its name has a dash).
checker = importlib.util.spec_from_file_location("binary_check", os.path.join(HERE, "binary-check.py"))
binary_check = importlib.util.module_from_spec(checker)
checker.loader.exec_module(binary_check)


def macho_command(data, wanted):
    """The offset of the first load command `wanted` in a 64-bit Mach-O file."""
    ncmds = struct.unpack_from("<I", data, 16)[0]
    offset = 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", data, offset)
        if cmd == wanted:
            return offset
        offset += size
    raise AssertionError(f"no load command {wanted:#x}")


def unsign(data):
    struct.pack_into("<I", data, macho_command(data, binary_check.LC_CODE_SIGNATURE), 0x7FFF0001)


def forget_minimum(data):
    struct.pack_into("<I", data, macho_command(data, binary_check.LC_BUILD_VERSION), 0x7FFF0002)


def replace(old, new):
    def fault(data):
        at = bytes(data).lower().find(old.lower())
        assert at >= 0, f"{old!r} is not in the file"
        data[at:at + len(new)] = new
    return fault


# (program in the release, checked as, fault, what the check must say)
CASES = [
    ("darwin-arm64/vellaro-diff", "darwin-arm64", unsign, "has no code signature"),
    ("darwin-arm64/vellaro-diff", "darwin-x64", None, "built for processor"),
    ("darwin-x64/vellaro-diff", "darwin-x64", replace(b"/usr/lib/libSystem.B.dylib", b"/opt/lib/libSystem.B.dylib"),
     "links /opt/lib/libSystem.B.dylib"),
    ("darwin-x64/vellaro-diff", "darwin-x64", forget_minimum, "says no minimum macOS version"),
    ("win32-arm64/vellaro-diff.exe", "win32-arm64", replace(b"kernel32.dll", b"kernelxx.dll"), "imports kernelxx.dll"),
    ("win32-arm64/vellaro-diff.exe", "win32-x64", None, "built for machine 0xaa64"),
    ("win32-x64/vellaro-diff.exe", "win32-arm64", None, "built for machine 0x8664"),
    ("linux-arm64/vellaro-diff", "darwin-arm64", None, "not a 64-bit Mach-O file"),
]


def run_check(platform, data):
    with tempfile.NamedTemporaryFile() as f:
        f.write(data)
        f.flush()
        err, out = io.StringIO(), io.StringIO()
        with redirect_stderr(err), redirect_stdout(out):
            status = binary_check.main(["binary-check.py", platform, f.name])
        return status, err.getvalue() + out.getvalue()


def main(release):
    failures = 0
    for program, platform, fault, said in CASES:
        with open(os.path.join(release, program), "rb") as f:
            data = bytearray(f.read())
        if fault is not None:
            fault(data)
        status, text = run_check(platform, bytes(data))
        if status != 1 or said not in text:
            failures += 1
            print(f"binary-check-test: {program} as {platform}: expected a refusal saying '{said}', "
                  f"got status {status}: {text.strip()}", file=sys.stderr)
    if failures:
        return 1
    print(f"binary-check-test: {len(CASES)} faulty programs refused, each for its fault")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
