#!/usr/bin/python3
"""BMP files as another program writes them: ImageMagick turns one picture
(and one with an alpha gradient) into each BMP kind it writes: 24-bit,
palettes of 1, 4 and 8 bits, RLE8, the core header, 16 bits as 5-5-5 and
5-6-5 bit fields, 32 bits with an alpha mask in a version 5 header. It also
writes each file's pixels as it reads them, as a PNG; vellaro-diff must find
no pixel of difference between the BMP and that PNG, at threshold 0.

Usage: bmp-kinds-test.py VELLARO_DIFF WORK_DIR
"""
import json
import os
import shutil
import struct
import subprocess
import sys

# (file, ImageMagick's options, source, header bytes, bits, compression)
KINDS = [
    ("rgb24.bmp", ["BMP3:"], "plain", 40, 24, 0),
    ("palette8.bmp", ["-compress", "none", "-type", "palette", "BMP3:"], "plain", 40, 8, 0),
    ("palette4.bmp", ["-colors", "16", "-type", "palette", "BMP3:"], "plain", 40, 4, 0),
    ("bilevel.bmp", ["-type", "bilevel", "BMP3:"], "plain", 40, 1, 0),
    ("rle8.bmp", ["-compress", "RLE", "-type", "palette", "BMP3:"], "plain", 40, 8, 1),
    ("core24.bmp", ["BMP2:"], "plain", 12, 24, 0),
    ("core8.bmp", ["-type", "palette", "BMP2:"], "plain", 12, 8, 0),
    ("fields555.bmp", ["-define", "bmp:subtype=RGB555", "BMP:"], "plain", 124, 16, 3),
    ("fields565.bmp", ["-define", "bmp:subtype=RGB565", "BMP:"], "plain", 124, 16, 3),
    ("alpha32.bmp", ["BMP:"], "alpha", 124, 32, 3),
]


def magick(*args):
    subprocess.run(["convert", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def header_of(path):
    data = open(path, "rb").read()
    size = struct.unpack_from("<I", data, 14)[0]
    if size == 12:
        return size, struct.unpack_from("<H", data, 24)[0], 0
    bits, compression = struct.unpack_from("<HI", data, 28)
    return size, bits, compression


def main():
    program, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    plain = os.path.join(work, "plain.png")
    alpha = os.path.join(work, "alpha.png")
    magick("-size", "61x37", "-seed", "5", "plasma:", plain)
    magick(plain, "(", "-size", "61x37", "gradient:", ")", "-alpha", "off", "-compose", "copy_opacity",
           "-composite", alpha)
    failures = []
    for name, options, source, header, bits, compression in KINDS:
        bmp = os.path.join(work, name)
        magick(plain if source == "plain" else alpha, *options[:-1], options[-1] + bmp)
        kind = header_of(bmp)
        if kind != (header, bits, compression):
            failures.append(f"{name}: ImageMagick wrote header, bits, compression {kind}, "
                            f"not {(header, bits, compression)}")
            continue
        png = bmp + ".png"
        magick(bmp, "PNG32:" + png)
        run = subprocess.run([program, bmp, png, "--threshold", "0", "--json"], capture_output=True, text=True)
        if run.returncode != 0:
            failures.append(f"{name}: status {run.returncode}: {run.stderr.strip()}")
            continue
        report = json.loads(run.stdout)
        if report["differentPixels"] != 0:
            failures.append(f"{name}: {report['differentPixels']} pixels differ from ImageMagick's reading")
    for line in failures:
        print(line)
    print(f"{len(KINDS) - len(failures)} of {len(KINDS)} BMP kinds read as ImageMagick reads them")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
