#!/usr/bin/env python3
"""The layer check on small trees of its own: each case writes a few files,
runs scripts/check-layers.py on them and compares the exit status."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")

# Files every case starts from: one header per layer, all in order.
BASE = {
    "analysis/Core.h": "#pragma once\n#include <cstdint>\n",
    "framework/Window.h": '#pragma once\n#include <windows.h>\n#include "analysis/Core.h"\n',
    "framework/GdiHandles.h": "#pragma once\ninline void Free(HGDIOBJ o) { ::DeleteObject(o); }\n",
    "capture/Capture.h": '#pragma once\n#include "framework/Window.h"\n',
    "overlay/Overlay.h": '#pragma once\n#include "framework/Window.h"\n',
    "controls/Label.h": '#pragma once\n#include "framework/Window.h"\n',
    "app/AssistDlg.h": '#pragma once\n#include "overlay/Overlay.h"\n#include "controls/Label.h"\n',
    "app/Resource.h": "#pragma once\n#define IDD_MAIN 102\n",
    "tests/Any.cpp": '#include "app/AssistDlg.h"\n#include "overlay/Overlay.h"\n',
    "vellaro-diff/io/Picture.h": "#pragma once\n#include <cstdint>\n",
    "vellaro-diff/compare/Rule.h": '#pragma once\n#include "vellaro-diff/io/Picture.h"\n#include "analysis/Core.h"\n',
    "vellaro-diff/api/vellaro_diff.h": "#pragma once\n",
    "vellaro-diff/cli/Main.cpp": '#include "vellaro-diff/api/vellaro_diff.h"\n#include "vellaro-diff/io/Picture.h"\n',
}

CASES = [
    # (name, extra files, expected exit status)
    ("a tree in order", {}, 0),
    ("the portable core includes <windows.h>", {"analysis/Bad.h": "#include <windows.h>\n"}, 1),
    ("the portable core includes a layer above it", {"analysis/Bad.h": '#include "framework/Window.h"\n'}, 1),
    ("the framework includes the application", {"framework/Bad.cpp": '#include "app/AssistDlg.h"\n'}, 1),
    ("the overlay reaches the main dialog", {"overlay/Overlay.cpp": '#include "app/AssistDlg.h"\n'}, 0),
    ("the overlay includes the application's ids", {"overlay/Overlay.cpp": '#include "app/Resource.h"\n'}, 1),
    ("a control includes the capture", {"controls/Label.cpp": '#include "capture/Capture.h"\n'}, 1),
    ("the application includes every layer below", {"app/Pass.cpp": '#include "capture/Capture.h"\n'}, 0),
    ("an include relative to its own folder", {"overlay/Overlay.cpp": '#include "Overlay.h"\n'}, 1),
    ("a bitmap deleted by hand", {"controls/Label.cpp": "void F(HBITMAP b) { ::DeleteObject(b); }\n"}, 1),
    ("a selection undone by hand in a test", {"tests/T.cpp": "void F(HDC d, HGDIOBJ o) { SelectObject(d, o); }\n"}, 1),
    ("a call named only in a comment", {"app/Pass.cpp": "// the holder calls DeleteObject(bitmap)\n"}, 0),
    ("the comparer's reader includes a rule", {"vellaro-diff/io/Png.cpp": '#include "vellaro-diff/compare/Rule.h"\n'}, 1),
    ("a rule includes the command", {"vellaro-diff/compare/Rule.cpp": '#include "vellaro-diff/cli/Main.cpp"\n'}, 1),
    ("the C interface includes the command",
     {"vellaro-diff/api/C.cpp": '#include "vellaro-diff/cli/Main.cpp"\n'}, 1),
    ("a rule uses the core's colour arithmetic", {"vellaro-diff/compare/Draw.cpp": '#include "analysis/Core.h"\n'}, 0),
    ("the comparer's reader uses the core", {"vellaro-diff/io/Png.cpp": '#include "analysis/Core.h"\n'}, 0),
    ("a rule includes the overlay's window", {"vellaro-diff/compare/Draw.cpp": '#include "overlay/Overlay.h"\n'}, 1),
    ("the program includes the comparer", {"app/Pass.cpp": '#include "vellaro-diff/io/Picture.h"\n'}, 1),
]


class CheckLayers(unittest.TestCase):
    def run_on(self, extra):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**BASE, **extra}.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)

    def test_cases(self):
        for name, extra, expected in CASES:
            with self.subTest(name):
                result = self.run_on(extra)
                self.assertEqual(result.returncode, expected, result.stdout + result.stderr)
                if expected:
                    # The finding names the file at fault.
                    self.assertIn(next(iter(extra)), result.stdout)


if __name__ == "__main__":
    unittest.main()
