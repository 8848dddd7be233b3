#!/usr/bin/env python3
"""Packs PNG images into one .ico file, each entry kept as its PNG stream.

usage: pack_ico.py OUT.ico IMAGE.png...

Entries follow the order given. Every image must be square 8-bit RGBA (32 bits
per pixel) and at most 256 pixels wide; 256 is written as 0 in the directory,
as the format requires.
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit(f"{name}: not a PNG file")
    width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    if width != height or not 1 <= width <= 256:
        sys.exit(f"{name}: {width}x{height} is not a square of at most 256 pixels")
    if (depth, colour_type) != (8, 6):
        sys.exit(f"{name}: not 8-bit RGBA (depth {depth}, colour type {colour_type})")
    return width


def main(out, names):
    images = []
    for name in names:
        with open(name, "rb") as f:
            data = f.read()
        images.append((png_size(data, name), data))

    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory, payload = b"", b""
    for size, data in images:
        side = size % 256  # 256 is stored as 0
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        payload += data
        offset += len(data)

    with open(out, "wb") as f:
        f.write(header + directory + payload)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
