#!/usr/bin/python3
"""Pictures as other programs write them: ImageMagick turns one picture (and
one with an alpha gradient) into each kind of BMP, JPEG, WebP and TIFF it
writes, and writes each file's pixels as it reads them, as a PNG;
vellaro-diff must find no pixel of difference between the file and that
PNG at the kind's threshold: 0 for every kind both read alike, a level of
rounding where a 16-bit value or premultiplied alpha is brought to 8 bits
(ImageMagick rounds, libtiff truncates, as odiff's reading does).
Each file's header is checked too, so that a kind ImageMagick stopped
writing fails rather than tests another kind.

Usage: picture-kinds-test.py VELLARO_DIFF WORK_DIR
"""
import json
import os
import shutil
import struct
import subprocess
import sys

# One level of 8 bits, as the colour rule measures it.
LEVEL = "0.005"

# (file, ImageMagick's options, source, what its header must say, threshold)
KINDS = [
    ("rgb24.bmp", ["BMP3:"], "plain", (40, 24, 0), "0"),
    ("palette8.bmp", ["-compress", "none", "-type", "palette", "BMP3:"], "plain", (40, 8, 0), "0"),
    ("palette4.bmp", ["-colors", "16", "-type", "palette", "BMP3:"], "plain", (40, 4, 0), "0"),
    ("bilevel.bmp", ["-type", "bilevel", "BMP3:"], "plain", (40, 1, 0), "0"),
    ("rle8.bmp", ["-compress", "RLE", "-type", "palette", "BMP3:"], "plain", (40, 8, 1), "0"),
    ("core24.bmp", ["BMP2:"], "plain", (12, 24, 0), "0"),
    ("core8.bmp", ["-type", "palette", "BMP2:"], "plain", (12, 8, 0), "0"),
    ("fields555.bmp", ["-define", "bmp:subtype=RGB555", "BMP:"], "plain", (124, 16, 3), "0"),
    ("fields565.bmp", ["-define", "bmp:subtype=RGB565", "BMP:"], "plain", (124, 16, 3), "0"),
    ("alpha32.bmp", ["BMP:"], "alpha", (124, 32, 3), "0"),
    ("baseline.jpg", ["-quality", "85", "JPEG:"], "plain", ("jpeg", 3, False), "0"),
    ("progressive.jpg", ["-interlace", "plane", "JPEG:"], "plain", ("jpeg", 3, True), "0"),
    ("grey.jpg", ["-colorspace", "gray", "JPEG:"], "plain", ("jpeg", 1, False), "0"),
    ("full444.jpg", ["-sampling-factor", "1x1", "JPEG:"], "plain", ("jpeg", 3, False), "0"),
    ("cmyk.jpg", ["-colorspace", "cmyk", "JPEG:"], "plain", ("jpeg", 4, False), "0"),
    ("lossy.webp", ["-quality", "80", "WEBP:"], "plain", ("VP8 ",), "0"),
    ("lossy-alpha.webp", ["-quality", "80", "WEBP:"], "alpha", ("VP8X",), "0"),
    ("lossless.webp", ["-define", "webp:lossless=true", "WEBP:"], "plain", ("VP8L",), "0"),
    ("lossless-alpha.webp", ["-define", "webp:lossless=true", "WEBP:"], "alpha", ("VP8L",), "0"),
    ("none.tif", ["-depth", "8", "-compress", "none", "TIFF:"], "plain", (1, 2, 8, 3), "0"),
    ("lzw.tif", ["-depth", "8", "-compress", "lzw", "TIFF:"], "plain", (5, 2, 8, 3), "0"),
    ("deflate.tif", ["-depth", "8", "-compress", "zip", "TIFF:"], "plain", (8, 2, 8, 3), "0"),
    ("packbits.tif", ["-depth", "8", "-compress", "rle", "TIFF:"], "plain", (32773, 2, 8, 3), "0"),
    ("alpha.tif", ["-depth", "8", "-compress", "lzw", "TIFF:"], "alpha", (5, 2, 8, 4), "0"),
    ("premultiplied.tif", ["-depth", "8", "-compress", "lzw", "-define", "tiff:alpha=associated", "TIFF:"], "alpha", (5, 2, 8, 4), LEVEL),
    ("grey.tif", ["-colorspace", "gray", "-depth", "8", "-compress", "lzw", "TIFF:"], "plain", (5, 1, 8, 1), "0"),
    ("grey16.tif", ["-colorspace", "gray", "-depth", "16", "-compress", "lzw", "TIFF:"], "plain", (5, 1, 16, 1), LEVEL),
    ("rgb16.tif", ["-depth", "16", "-compress", "lzw", "TIFF:"], "plain", (5, 2, 16, 3), LEVEL),
    ("palette.tif", ["-type", "palette", "-depth", "8", "-compress", "lzw", "TIFF:"], "plain", (5, 3, 8, 1), LEVEL),
    ("bilevel.tif", ["-type", "bilevel", "-depth", "1", "-compress", "lzw", "TIFF:"], "plain", (5, 1, 1, 1), "0"),
    ("tiled.tif", ["-depth", "8", "-compress", "lzw", "-define", "tiff:tile-geometry=16x16", "TIFF:"], "plain", (5, 2, 8, 3), "0"),
    ("planes.tif", ["-depth", "8", "-compress", "lzw", "-interlace", "plane", "TIFF:"], "plain", (5, 2, 8, 3), "0"),
]


def magick(*args):
    subprocess.run(["convert", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def bmp_header(data):
    size = struct.unpack_from("<I", data, 14)[0]
    if size == 12:
        return size, struct.unpack_from("<H", data, 24)[0], 0
    bits, compression = struct.unpack_from("<HI", data, 28)
    return size, bits, compression


def jpeg_header(data):
    """("jpeg", components, progressive) from the first start-of-frame."""
    at = 2
    while at + 4 <= len(data):
        marker, length = data[at + 1], struct.unpack_from(">H", data, at + 2)[0]
        if marker in (0xC0, 0xC1, 0xC2):
            return "jpeg", data[at + 9], marker == 0xC2
        at += 2 + length
    return None


def webp_header(data):
    """The first chunk's name, and whether the file is lossless."""
    return (data[12:16].decode("latin-1"),)


def tiff_header(data):
    """(compression, photometric, bits, samples) of the first page."""
    order = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack_from(order + "I", data, 4)[0]
    count = struct.unpack_from(order + "H", data, ifd)[0]
    tags = {}
    for i in range(count):
        tag, kind, n, value = struct.unpack_from(order + "HHI4s", data, ifd + 2 + 12 * i)
        short = kind == 3
        if n * (2 if short else 4) > 4:  # the values lie elsewhere: the first of them
            value = data[struct.unpack_from(order + "I", value)[0]:][:4]
        tags[tag] = struct.unpack_from(order + ("H" if short else "I"), value)[0]
    return tags.get(259, 1), tags.get(262), tags.get(258, 1), tags.get(277, 1)


def header_of(path):
    data = open(path, "rb").read()
    readers = {".bmp": bmp_header, ".jpg": jpeg_header, ".webp": webp_header, ".tif": tiff_header}
    return readers[os.path.splitext(path)[1]](data)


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
    for name, options, source, header, threshold in KINDS:
        file = os.path.join(work, name)
        magick(plain if source == "plain" else alpha, *options[:-1], options[-1] + file)
        kind = header_of(file)
        if kind != header:
            failures.append(f"{name}: ImageMagick wrote {kind}, not {header}")
            continue
        png = file + ".png"
        magick(file, "PNG32:" + png)
        run = subprocess.run([program, file, png, "--threshold", threshold, "--json"], capture_output=True,
                             text=True)
        if run.returncode != 0:
            failures.append(f"{name}: status {run.returncode}: {run.stderr.strip()}")
            continue
        report = json.loads(run.stdout)
        if report["differentPixels"] != 0:
            failures.append(f"{name}: {report['differentPixels']} pixels differ from ImageMagick's reading")
    for line in failures:
        print(line)
    print(f"{len(KINDS) - len(failures)} of {len(KINDS)} picture kinds read as ImageMagick reads them")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
