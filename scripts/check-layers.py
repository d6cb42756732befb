#!/usr/bin/env python3
"""Checks the source tree's layering and its handle discipline.

Usage: check-layers.py [SOURCE_ROOT]

Fails (exit 1, one line per finding) when
  - a file includes a folder its layer may not reach (arrows point down only:
    app -> overlay, controls, capture -> framework -> analysis, and for the
    comparer vellaro-diff/cli -> api -> compare -> io -> analysis);
  - the portable core (analysis/) includes anything but itself, the C++
    standard library and the processor's intrinsics (so no <windows.h>);
  - a quoted include is not written as its path from the source root;
  - a GDI or USER handle is deleted, released or selected back anywhere but
    in the holders' own file (framework/GdiHandles.h).
"""
import os
import re
import sys

# What each layer may include besides itself. Folders not listed here
# (tests, bench, tools, fuzz) are programs on top of everything.
ALLOWED = {
    "analysis": set(),
    "framework": {"analysis"},
    "capture": {"framework", "analysis"},
    "controls": {"framework", "analysis"},
    "overlay": {"framework", "analysis"},
    "app": {"overlay", "controls", "capture", "framework", "analysis"},
    "practice": {"framework", "analysis"},
    # The comparer, a library in layers of its own over the analysis core.
    "vellaro-diff/io": {"analysis"},
    "vellaro-diff/compare": {"vellaro-diff/io", "analysis"},
    "vellaro-diff/api": {"vellaro-diff/compare", "vellaro-diff/io", "analysis"},
    "vellaro-diff/cli": {"vellaro-diff/api", "vellaro-diff/compare", "vellaro-diff/io", "analysis"},
}

# Folders whose layers are their subfolders.
LAYERED_FOLDERS = {"vellaro-diff"}

# The only upward ties: the overlay and the colour labels reach the main
# dialog through g_pAssistDlg.
UPWARD = {
    "overlay": {"app/AssistDlg.h"},
    "controls": {"app/AssistDlg.h"},
}

STANDARD_HEADERS = set("""
algorithm array atomic bitset cassert cctype cerrno cfloat chrono cinttypes climits cmath cstddef cstdint
cstdio cstdlib cstring ctime deque exception functional initializer_list iomanip ios iosfwd iostream
istream iterator limits list map memory mutex new numeric optional ostream queue random set sstream
stack stdexcept string string_view system_error thread tuple type_traits unordered_map unordered_set
utility variant vector
""".split())
# The compiler's own headers for the processor: its instructions, and cpuid.
INTRINSICS = {"immintrin.h", "emmintrin.h", "tmmintrin.h", "smmintrin.h", "nmmintrin.h", "x86intrin.h", "cpuid.h"}

# Calls that give a handle back or undo a selection: only the holders make them.
HANDLE_CALLS = re.compile(r"\b(DeleteObject|DeleteDC|ReleaseDC|DestroyIcon|SelectObject|SelectPalette)\s*\(")
HOLDERS = {"framework/GdiHandles.h", "framework/GdiHandles.cpp"}
# The bare programs that stand for the platform in the measurements use none
# of our code, holders included, by design.
BARE_BASELINES = re.compile(r"^bench/win/(\w+Baseline|BarePass)\.cpp$")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_ENDINGS = (".h", ".cpp", ".rc")
SKIP_DIRS = {".git", "build", "dist", "node_modules"}


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS)
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def strip_comment(line):
    return line.split("//", 1)[0]


def layer_of(path):
    """The layer a path belongs to: its first folder, or its first two where
    that folder's layers are its subfolders."""
    parts = path.split("/")
    if parts[0] in LAYERED_FOLDERS and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]


def check_include(root, path, layer, kind, target):
    """The finding for one include, or None."""
    if kind == "<":
        if layer == "analysis" and target not in STANDARD_HEADERS and target not in INTRINSICS:
            return f"the portable core may not include <{target}>"
        return None
    if not os.path.isfile(os.path.join(root, target)):
        return f'include "{target}" by its path from the source root'
    target_layer = layer_of(target)
    if layer not in ALLOWED or target_layer == layer:
        return None
    if target_layer in ALLOWED[layer] or target in UPWARD.get(layer, set()):
        return None
    if target_layer not in ALLOWED:
        return f"{layer}/ may not include {target} (not part of the program's layers)"
    return f"{layer}/ may not include {target} (arrows point down only)"


def check_file(root, path):
    findings = []
    layer = layer_of(path)
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if match:
            problem = check_include(root, path, layer, match.group(1), match.group(2))
            if problem:
                findings.append(f"{path}:{number}: {problem}")
        if path not in HOLDERS and not path.endswith(".rc") and not BARE_BASELINES.match(path):
            call = HANDLE_CALLS.search(strip_comment(line))
            if call:
                findings.append(f"{path}:{number}: {call.group(1)} outside the holders: use framework/GdiHandles.h")
    return findings


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    findings = []
    count = 0
    for path in source_files(root):
        count += 1
        findings.extend(check_file(root, path))
    for finding in findings:
        print(finding)
    if findings:
        print(f"check-layers: {len(findings)} finding(s) in {count} files", file=sys.stderr)
        return 1
    print(f"check-layers: {count} files, layers and handles in order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
