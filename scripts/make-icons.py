#!/usr/bin/env python3
"""Draws the program's icons and writes them as .ico files (32-bit colour with
an alpha channel and the AND mask), one image each at the size the dialog
uses. Usage: make-icons.py OUTPUT_DIR"""
import math
import os
import struct
import sys


def canvas(w, h):
    return [[(0, 0, 0, 0)] * w for _ in range(h)]


def disc(px, cx, cy, r, colour):
    for y in range(len(px)):
        for x in range(len(px[0])):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                px[y][x] = colour


def ring(px, cx, cy, r, width, colour):
    for y in range(len(px)):
        for x in range(len(px[0])):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if r - width <= d <= r:
                px[y][x] = colour


def rect(px, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(px), y1)):
        for x in range(max(0, x0), min(len(px[0]), x1)):
            px[y][x] = colour


def line(px, x0, y0, x1, y1, width, colour):
    steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
    for i in range(steps + 1):
        t = i / steps
        disc(px, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, colour)


def arrow_down(px, w, h, colour):
    rect(px, w // 2 - w // 10, h // 6, w // 2 + w // 10, h // 2 + h // 10, colour)
    for i in range(w // 3):
        rect(px, w // 2 - w // 3 + i, h // 2 + i // 1 - w // 12, w // 2 + w // 3 - i, h // 2 + i - w // 12 + 1, colour)
    rect(px, w // 6, h - h // 6, w - w // 6, h - h // 6 + max(2, h // 16), colour)


RED = (200, 40, 40, 255)
BLUE = (40, 90, 200, 255)
GREEN = (40, 150, 60, 255)
GOLD = (230, 180, 40, 255)
GREY = (90, 90, 90, 255)
WHITE = (250, 250, 250, 255)
TEAL = (30, 140, 150, 255)


def main_icon(w, h):
    px = canvas(w, h)
    rect(px, 2, 6, w // 2 - 2, h - 6, BLUE)
    rect(px, w // 2 + 2, 6, w - 2, h - 6, BLUE)
    disc(px, w * 0.25, h * 0.5, w * 0.1, GOLD)
    disc(px, w * 0.75, h * 0.5, w * 0.1, RED)
    return px


def analyse_icon(w, h):
    px = canvas(w, h)
    ring(px, w * 0.42, h * 0.42, w * 0.32, w * 0.09, TEAL)
    disc(px, w * 0.42, h * 0.42, w * 0.22, (220, 240, 250, 255))
    line(px, w * 0.64, h * 0.64, w * 0.9, h * 0.9, w * 0.14, GREY)
    return px


def hide_icon(w, h):
    px = canvas(w, h)
    for y in range(h):
        for x in range(w):
            nx, ny = (x + 0.5 - w / 2) / (w * 0.45), (y + 0.5 - h / 2) / (h * 0.28)
            if nx * nx + ny * ny <= 1:
                px[y][x] = WHITE if nx * nx + ny * ny > 0.15 else GREY
    ring(px, w / 2, h / 2, w * 0.2, w * 0.06, BLUE)
    line(px, w * 0.15, h * 0.85, w * 0.85, h * 0.15, w * 0.08, RED)
    return px


def exit_icon(w, h):
    px = canvas(w, h)
    rect(px, w // 6, h // 8, w // 2 + 2, h - h // 8, (150, 100, 60, 255))
    disc(px, w * 0.42, h * 0.5, w * 0.04, GOLD)
    line(px, w * 0.55, h * 0.5, w * 0.92, h * 0.5, h * 0.12, RED)
    line(px, w * 0.78, h * 0.35, w * 0.92, h * 0.5, h * 0.1, RED)
    line(px, w * 0.78, h * 0.65, w * 0.92, h * 0.5, h * 0.1, RED)
    return px


def about_icon(w, h):
    px = canvas(w, h)
    disc(px, w / 2, h / 2, w * 0.46, BLUE)
    rect(px, int(w * 0.44), int(h * 0.42), int(w * 0.56), int(h * 0.8), WHITE)
    disc(px, w / 2, h * 0.28, w * 0.07, WHITE)
    return px


def download_icon(colour):
    def draw(w, h):
        px = canvas(w, h)
        disc(px, w / 2, h / 2, w * 0.47, colour)
        arrow_down(px, w, h, WHITE)
        return px
    return draw


ICONS = {
    "mainframe.ico": (48, 48, main_icon),
    "analyse.ico": (32, 32, analyse_icon),
    "hide.ico": (32, 32, hide_icon),
    "exit.ico": (34, 32, exit_icon),
    "about.ico": (32, 32, about_icon),
    "dunmarrow.ico": (48, 48, download_icon(GREEN)),
    "kestile.ico": (53, 53, download_icon(GOLD)),
}


def encode_ico(w, h, px):
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = px[y][x]
            xor += bytes((b, g, r, a))
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(w):
            if px[y][x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (w, h, draw) in ICONS.items():
        data = encode_ico(w, h, draw(w, h))
        path = os.path.join(out, name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
