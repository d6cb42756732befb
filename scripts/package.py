#!/usr/bin/python3
"""Writes the release package players download.

Usage: package.py EXE GUIDE LICENSE NOTICES OUT_DIR

  EXE      the Release build of the 32-bit Vellaro.exe
  GUIDE    the player's guide (UTF-8 text, docs/player-guide-zh.txt)
  LICENSE  the project's licence
  NOTICES  the notices of the libraries the program contains
           (scripts/notices.py)
  OUT_DIR  where Vellaro-<version>-win32.zip goes

The version is the one in the program's version resource. The zip holds
Vellaro.exe, README.txt (the guide as Notepad on a Chinese Windows opens it:
UTF-8 with a byte order mark, CRLF line ends), LICENSE.txt and
THIRD-PARTY-NOTICES.txt (CRLF line ends) and SHA256SUMS. It is
reproducible: fixed entry order, times and attributes, so the same program
and guide give the same bytes. Prints the zip's path. Uses Debian's
python3-pefile to read the version.
"""
import hashlib
import os
import sys
import zipfile

import pefile

# Every entry carries this time: the package says nothing about when or
# where it was made.
ENTRY_TIME = (2026, 1, 1, 0, 0, 0)


def file_version(exe):
    pe = pefile.PE(exe, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    info = pe.VS_FIXEDFILEINFO[0]
    return "%d.%d.%d.%d" % (info.FileVersionMS >> 16, info.FileVersionMS & 0xFFFF, info.FileVersionLS >> 16,
                            info.FileVersionLS & 0xFFFF)


def guide_for_notepad(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("\r\n", "\n").replace("\n", "\r\n")
    return b"\xef\xbb\xbf" + text.encode("utf-8")


def entry(name):
    info = zipfile.ZipInfo(name, date_time=ENTRY_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 0  # MS-DOS: no host-dependent permission bits
    info.external_attr = 0
    return info


def text_for_notepad(path):
    with open(path, encoding="utf-8") as f:
        return f.read().replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def write_package(exe, guide, licence, notices, out_dir):
    version = file_version(exe)
    with open(exe, "rb") as f:
        program = f.read()
    readme = guide_for_notepad(guide)
    members = [("Vellaro.exe", program), ("README.txt", readme), ("LICENSE.txt", text_for_notepad(licence)),
               ("THIRD-PARTY-NOTICES.txt", text_for_notepad(notices))]
    sums = "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n" for name, data in members)
    members.append(("SHA256SUMS", sums.encode("ascii")))

    os.makedirs(out_dir, exist_ok=True)
    target = os.path.join(out_dir, f"Vellaro-{version}-win32.zip")
    partial = target + ".part"
    with zipfile.ZipFile(partial, "w") as archive:
        for name, data in members:
            archive.writestr(entry(name), data, compresslevel=9)
    os.replace(partial, target)
    return target


def main(argv):
    if len(argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    print(write_package(*argv[1:]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
