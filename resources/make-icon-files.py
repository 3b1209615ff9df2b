#!/usr/bin/env python3
"""Packs rendered PNGs of the application icon into a Windows .ico and a
macOS .icns. Standard library only.

Usage: make-icon-files.py PNG_DIR ICO_OUT ICNS_OUT
PNG_DIR holds tallywick-<size>.png for 16, 32, 48, 64, 128, 256, 512, 1024.

The .ico holds seven images: 16, 32 and 48 px at 8 bits per pixel (palette
plus 1-bit transparency mask) and at 32 bits per pixel (BGRA), and 256 px at
32 bits per pixel stored as PNG.
"""
import struct
import sys
import zlib
from pathlib import Path


def read_png(path):
    """Returns (width, height, rows) with rows of (r, g, b, a) tuples."""
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        raise ValueError(f"{path}: expected 8-bit RGBA, non-interlaced")
    raw = zlib.decompress(idat)
    stride, bpp = width * 4, 4
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        prev = line
    return width, height, rows


def and_mask(rows, width):
    """1-bit mask, bottom-up, rows padded to 32 bits: 1 = transparent."""
    out = bytearray()
    row_bytes = ((width + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(row_bytes)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bits
    return bytes(out)


def dib_header(width, height, bits, colours=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0, 0, 0, 0, colours, 0)


def dib_32(width, height, rows):
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    return dib_header(width, height, 32) + bytes(pixels) + and_mask(rows, width)


def quantise(colours):
    """Maps each colour to a palette index; at most 256 entries."""
    shift = 0
    while True:
        buckets = {}
        for c in colours:
            buckets.setdefault(tuple(v >> shift for v in c), []).append(c)
        if len(buckets) <= 256:
            break
        shift += 1
    palette, index = [], {}
    for members in buckets.values():
        mean = tuple(round(sum(m[i] for m in members) / len(members)) for i in range(3))
        for m in members:
            index[m] = len(palette)
        palette.append(mean)
    return palette, index


def dib_8(width, height, rows):
    opaque = {(r, g, b) for row in rows for r, g, b, a in row if a >= 128}
    palette, index = quantise(sorted(opaque))
    palette += [(0, 0, 0)] * (256 - len(palette))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    row_bytes = ((width + 3) // 4) * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray(row_bytes)
        for x, (r, g, b, a) in enumerate(row):
            line[x] = index[(r, g, b)] if a >= 128 else 0
        pixels += line
    return dib_header(width, height, 8, 256) + table + bytes(pixels) + and_mask(rows, width)


def write_ico(png_dir, out):
    images = []  # (size, bits, payload)
    for bits in (8, 32):
        for size in (16, 32, 48):
            w, h, rows = read_png(png_dir / f"tallywick-{size}.png")
            assert w == h == size
            images.append((size, bits, dib_8(w, h, rows) if bits == 8 else dib_32(w, h, rows)))
    images.append((256, 32, (png_dir / "tallywick-256.png").read_bytes()))
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, body = b"", b""
    for size, bits, payload in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, bits, len(payload), offset + len(body))
        body += payload
    Path(out).write_bytes(header + entries + body)


ICNS_TYPES = [  # (type, pixel size of the stored PNG)
    (b"icp4", 16), (b"icp5", 32), (b"icp6", 64), (b"ic07", 128), (b"ic08", 256),
    (b"ic09", 512), (b"ic10", 1024), (b"ic11", 32), (b"ic12", 64), (b"ic13", 256),
    (b"ic14", 512),
]


def write_icns(png_dir, out):
    body = b""
    for kind, size in ICNS_TYPES:
        png = (png_dir / f"tallywick-{size}.png").read_bytes()
        body += kind + struct.pack(">I", 8 + len(png)) + png
    Path(out).write_bytes(b"icns" + struct.pack(">I", 8 + len(body)) + body)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    png_dir = Path(sys.argv[1])
    write_ico(png_dir, sys.argv[2])
    write_icns(png_dir, sys.argv[3])


if __name__ == "__main__":
    main()
