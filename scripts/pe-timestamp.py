#!/usr/bin/python3
"""Sets a PE program's link time stamp to zero, as GNU ld's
--no-insert-timestamp leaves it. zig's COFF linker writes the time of the
link there, and a release must be the same bytes whenever it is built.

Usage: pe-timestamp.py FILE
"""
import struct
import sys


def main(path):
    with open(path, "r+b") as f:
        head = f.read(4096)
        if len(head) < 0x40 or head[:2] != b"MZ":
            return f"pe-timestamp: {path} is not a PE file"
        header = struct.unpack_from("<I", head, 0x3C)[0]
        if head[header:header + 4] != b"PE\0\0":
            return f"pe-timestamp: {path} is not a PE file"
        f.seek(header + 8)  # the COFF header's TimeDateStamp
        f.write(b"\0\0\0\0")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]) if len(sys.argv) == 2 else __doc__.strip())
