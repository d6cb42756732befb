#!/usr/bin/env bash
# Writes JPEG, WebP and TIFF copies of pairs of PNG pictures, as Debian's
# tools make them: cjpeg (quality 90, from a PPM of the picture), cwebp
# (lossy at quality 80, and lossless) and ImageMagick (TIFF, LZW).
#   format-pairs.sh DIR NAME...   for each NAME, DIR/NAME-left.png and
#                                 DIR/NAME-right.png give NAME-left.jpg,
#                                 NAME-left.webp, NAME-left-lossless.webp,
#                                 NAME-left.tif and the same for the right.
# Idempotent: pictures already written are kept.
set -euo pipefail
dir="$1"
shift
for name in "$@"; do
    for side in left right; do
        png="$dir/$name-$side.png"
        base="$dir/$name-$side"
        if [ ! -f "$base.jpg" ]; then
            convert "$png" -alpha off "PPM:$base.ppm"
            cjpeg -quality 90 -outfile "$base.jpg.part" "$base.ppm"
            rm -f "$base.ppm"
            mv "$base.jpg.part" "$base.jpg"
        fi
        if [ ! -f "$base.webp" ]; then
            cwebp -quiet -q 80 "$png" -o "$base.webp.part"
            mv "$base.webp.part" "$base.webp"
        fi
        if [ ! -f "$base-lossless.webp" ]; then
            cwebp -quiet -lossless "$png" -o "$base-lossless.webp.part"
            mv "$base-lossless.webp.part" "$base-lossless.webp"
        fi
        if [ ! -f "$base.tif" ]; then
            convert "$png" -depth 8 -compress lzw "TIFF:$base.tif.part"
            mv "$base.tif.part" "$base.tif"
        fi
    done
done
