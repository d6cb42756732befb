#!/usr/bin/env python3
"""Writes the Node package's copy of the C interface's numbers.

Usage: node-contract.py SOURCE_ROOT [--check]

vellaro-diff/node/lib/contract.js holds the defaults, the limits, the rule,
format and input numbers of vellaro-diff/api/vellaro_diff.h and the option
field numbers of vellaro-diff/api/WasmModule.c, so that the Node side never
spells a number of its own. With --check, fails (exit 1) when the file is not
what the C sources give, and says how to make it so.
"""
import os
import re
import sys

HEADER = "vellaro-diff/api/vellaro_diff.h"
MODULE = "vellaro-diff/api/WasmModule.c"
OUTPUT = "vellaro-diff/node/lib/contract.js"


def camel(words):
    """DIFF_FORMAT -> diffFormat."""
    parts = words.lower().split("_")
    return parts[0] + "".join(p.capitalize() for p in parts[1:])


def enum_members(text, prefix):
    """The members NAME = NUMBER of the enums whose names start with `prefix`."""
    return [(m.group(1), int(m.group(2))) for m in re.finditer(r"\b%s(\w+)\s*=\s*(\d+)" % prefix, text)]


def defines(text, prefix):
    return [(m.group(1), m.group(2)) for m in re.finditer(r"^#define %s(\w+)\s+(0x[0-9A-Fa-f]+|[0-9.]+)" % prefix, text, re.M)]


def object_text(pairs):
    return "{ " + ", ".join("%s: %s" % (k, v) for k, v in pairs) + " }"


def contract(root):
    with open(os.path.join(root, HEADER), encoding="utf-8") as f:
        header = f.read()
    with open(os.path.join(root, MODULE), encoding="utf-8") as f:
        module = f.read()
    inputs = dict((n, v) for n, v in enum_members(header, "VD_INPUT_"))
    lines = [
        "'use strict';",
        "// The C interface's numbers, written by scripts/node-contract.py from",
        "// %s and %s: change them there, not here." % (HEADER, MODULE),
        "",
        "module.exports = {",
        "  DEFAULT: %s," % object_text((camel(n), v) for n, v in defines(header, "VD_DEFAULT_")),
        "  MAX: %s," % object_text((camel(n), v) for n, v in defines(header, "VD_MAX_")),
        "  RULE: %s," % object_text((camel(n), v) for n, v in enum_members(header, "VD_RULE_")),
        "  FORMAT: %s," % object_text((camel(n), v) for n, v in enum_members(header, "VD_FORMAT_")),
        "  // vd_result's trouble_input, by number.",
        "  INPUTS: [%s]," % ", ".join(
            "'%s'" % ("" if name == "NONE" else name.lower())
            for name, _ in sorted(inputs.items(), key=lambda item: item[1])),
        "  FIELD: %s," % object_text((camel(n), v) for n, v in enum_members(module, "VD_FIELD_")),
        "};",
        "",
    ]
    return "\n".join(lines)


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = argv[1]
    text = contract(root)
    target = os.path.join(root, OUTPUT)
    if "--check" in argv[2:]:
        try:
            with open(target, encoding="utf-8") as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            print("node-contract: %s is not what the C sources give; run scripts/node-contract.py %s"
                  % (OUTPUT, root), file=sys.stderr)
            return 1
        return 0
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
