#!/usr/bin/python3
"""The costliest small image files the loader may be given, for load_costs.

    make_costly_images.py OUT_DIR
    make_costly_images.py --ceiling OUT_DIR

Writes into OUT_DIR, per format family, the largest picture the budget
admits that a file under 1 MiB can declare (one colour, so that run-length
and deflate streams stay small), the same just over the budget (which must
be refused, and quickly), and the known attack files: tiny files declaring
huge pictures. OUT_DIR/manifest.tsv lists them: file, what the load must
give (WxH, or 0 for refused) and what the file is.

The budget (effects/texture/formats/format.h): 2^25 pixels (8192 x 4096),
512 MiB for the decoder's bitmap and buffers, 100 scans of a progressive
JPEG, and GL's largest side. Most files are written here byte by byte by the
formats' own rules; GIF and WebP by Pillow, JPEG by cjpeg (libjpeg-turbo).

--ceiling writes one-colour RGBA PNG files of 8192 x 8192 up to 16384 x 8192
instead: beyond the budget, for a build with the budget raised, to find what
a process (a 32-bit one above all) can hold.
"""
import io
import os
import struct
import subprocess
import sys
import zlib

from PIL import Image

MIB = 1 << 20
W, H = 8192, 4096  # the pixel budget, 2^25
OVER = (W + 1, H)  # one column more than the budget takes


def be16(v):
    return struct.pack(">H", v)


def be32(v):
    return struct.pack(">I", v)


def le16(v):
    return struct.pack("<H", v)


def le32(v):
    return struct.pack("<I", v)


# PNG ------------------------------------------------------------------------

def png_chunk(kind, data):
    return be32(len(data)) + kind + data + be32(zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, interlaced=False):
    """RGBA, 16 bits a channel, one colour; rows unfiltered."""
    pixel = bytes.fromhex("c0c0 6060 3030 ffff".replace(" ", ""))
    z = zlib.compressobj(9)
    out = []
    if interlaced:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        sizes = [((width + dx - 1 - x0) // dx, (height + dy - 1 - y0) // dy) for x0, y0, dx, dy in passes]
    else:
        sizes = [(width, height)]
    for pw, ph in sizes:
        if pw == 0 or ph == 0:
            continue
        row = b"\0" + pixel * pw
        for _ in range(ph):
            out.append(z.compress(row))
    out.append(z.flush())
    ihdr = be32(width) + be32(height) + bytes([16, 6, 0, 0, 1 if interlaced else 0])
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", b"".join(out)) +
            png_chunk(b"IEND", b""))


def ico_of_png(data):
    """An icon whose one image is the PNG stream (sizes 0 in the directory: 256 or more)."""
    return le16(0) + le16(1) + le16(1) + bytes([0, 0, 0, 0]) + le16(1) + le16(32) + le32(len(data)) + le32(22) + data


# JPEG -----------------------------------------------------------------------

def progressive_scans(bands):
    """A scan script of 100 scans (cjpeg's and jpegtran's most): the DC scan,
    then AC bands sent at point transform 10 (libjpeg's largest for 8-bit
    samples) and refined bit by bit, the costliest kind of scan to decode
    (every coefficient of every block is looked at). `bands` gives each
    component's number of bands; nine bands of 11 scans make 99."""
    assert sum(bands) == 9
    lines = [",".join(str(c) for c in range(len(bands))) + ": 0-0, 0, 0;"]
    for component, n in enumerate(bands):
        edges = [1 + 63 * i // n for i in range(n + 1)]
        for ss, next_ss in zip(edges, edges[1:]):
            lines.append(f"{component}: {ss}-{next_ss - 1}, 0, 10;")
            lines += [f"{component}: {ss}-{next_ss - 1}, {k}, {k - 1};" for k in range(10, 0, -1)]
    assert len(lines) == 100
    return "\n".join(lines) + "\n"


def write_scans(path, scans):
    with open(path, "w") as f:
        f.write(scans)


def jpegtran_cmyk(width, height, out_path):
    """A CMYK JPEG (Pillow, Adobe's inverted CMYK, no subsampling) recoded
    into 100 scans by jpegtran, losslessly."""
    buf = io.BytesIO()
    Image.new("CMYK", (width, height), (30, 90, 200, 10)).save(buf, "JPEG", quality=90, subsampling=0)
    script = out_path + ".scans"
    write_scans(script, progressive_scans([3, 2, 2, 2]))
    subprocess.run(["jpegtran", "-scans", script, "-outfile", out_path], input=buf.getvalue(), check=True)
    os.remove(script)


def one_scan_more(jpeg):
    """The JPEG with a copy of its last scan before EOI. Entropy-coded data
    never holds 0xff 0xda, so the last of those starts the last scan."""
    last = jpeg.rindex(b"\xff\xda")
    assert jpeg.endswith(b"\xff\xd9")
    return jpeg[:-2] + jpeg[last:-2] + jpeg[-2:]


def cjpeg(width, height, out_path, scans=None):
    """A YCbCr JPEG of one colour without subsampling (every component's
    blocks at full size, as the reader's cost assumes), with `scans` as its
    scan script."""
    ppm = b"P6\n%d %d\n255\n" % (width, height) + bytes([200, 120, 40]) * (width * height)
    args = ["cjpeg", "-quality", "90", "-optimize", "-sample", "1x1,1x1,1x1", "-outfile", out_path]
    script = None
    if scans is not None:
        script = out_path + ".scans"
        write_scans(script, scans)
        args[1:1] = ["-scans", script]
    subprocess.run(args, input=ppm, check=True)
    if script:
        os.remove(script)


def jpeg_empty_scans(count):
    """A progressive JPEG of 8 x 8 whose frame is followed by `count` scans
    that carry no data at all."""
    soi = b"\xff\xd8"
    dqt = b"\xff\xdb" + be16(67) + b"\0" + bytes([1] * 64)
    sof2 = b"\xff\xc2" + be16(11) + b"\x08" + be16(8) + be16(8) + b"\x01" + b"\x01\x11\x00"
    dht = b"\xff\xc4" + be16(2 + 17 + 1) + b"\x00" + bytes([1] + [0] * 15) + b"\x00"
    sos = b"\xff\xda" + be16(8) + b"\x01" + b"\x01\x00" + b"\x00\x00\x00"
    return soi + dqt + sof2 + dht + sos * count + b"\xff\xd9"


# GIF ------------------------------------------------------------------------

def gif_pillow(width, height):
    im = Image.new("P", (width, height), 1)
    im.putpalette([0, 0, 0, 40, 160, 220] + [0] * (3 * 254))
    buf = io.BytesIO()
    im.save(buf, "GIF")
    return buf.getvalue()


def gif_declaring(width, height, colour_table, data_bytes):
    """A header and one frame of `width` x `height` with a few bytes of LZW data."""
    flags = 0xF7 if colour_table else 0x00
    screen = b"GIF89a" + le16(width) + le16(height) + bytes([flags, 0, 0])
    table = bytes(range(256)) * 3 if colour_table else b""
    frame = b"\x2c" + le16(0) + le16(0) + le16(width) + le16(height) + b"\x00"
    data = bytes([0x8C, 0x2D, 0x99, 0x87, 0x2A, 0x1C, 0xDC, 0x33, 0xA0, 0x02])[:data_bytes]
    return screen + table[:768] + frame + b"\x08" + bytes([len(data)]) + data + b"\x00" + b"\x3b"


# SGI ------------------------------------------------------------------------

def sgi_shared_row(width, height, channels):
    """Run-length SGI whose every row, in every channel, is one stored row."""
    rows = height * channels
    header = be16(474) + bytes([1, 1]) + be16(3) + be16(width) + be16(height) + be16(channels)
    header += be32(0) + be32(255) + b"\0" * 4 + b"shared rows".ljust(80, b"\0") + be32(0)
    header = header.ljust(512, b"\0")
    row = b""
    left = width
    while left > 0:
        n = min(127, left)
        row += bytes([n, 0x90])
        left -= n
    row += b"\0"
    offset = 512 + rows * 8
    return header + be32(offset) * rows + be32(len(row)) * rows + row


# PSD ------------------------------------------------------------------------

def psd_rle(width, height, channels, depth, mode):
    """The merged image run-length packed, every byte of it 0x7f: each row in
    runs of 128 bytes, each row's packets of its own as the format has them."""
    row_bytes = width * depth // 8
    packed = b""
    left = row_bytes
    while left > 0:
        n = min(128, left)
        packed += bytes([257 - n if n > 1 else 0, 0x7F])
        left -= n
    rows = height * channels
    header = b"8BPS" + be16(1) + b"\0" * 6 + be16(channels) + be32(height) + be32(width) + be16(depth) + be16(mode)
    return header + be32(0) + be32(0) + be32(0) + be16(1) + be16(len(packed)) * rows + packed * rows


def psd_declaring(width, height, total):
    """A PSD header of a run-length grey picture with a few rows' lengths, padded to `total` bytes."""
    header = b"8BPS" + be16(1) + b"\0" * 6 + be16(1) + be32(height) + be32(width) + be16(8) + be16(1)
    data = header + be32(0) + be32(0) + be32(0) + be16(1)
    data += b"\x00\x02" * ((total - len(data)) // 2)
    return data.ljust(total, b"\0")


# Radiance HDR and PFM -------------------------------------------------------

def hdr_rle(width, height):
    """Run-length scanlines: each channel in runs of 127."""
    line = bytes([2, 2, width >> 8, width & 0xFF])
    for value in (128, 64, 32, 129):
        left = width
        while left > 0:
            n = min(127, left)
            line += bytes([128 + n, value])
            left -= n
    head = b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n" % (height, width)
    return head + line * height


def hdr_header(width, height):
    return b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n" % (height, width)


def pfm(width, height, colour):
    head = b"%s\n%d %d\n-1.0\n" % (b"PF" if colour else b"Pf", width, height)
    pixel = struct.pack("<fff", 0.75, 0.5, 0.25) if colour else struct.pack("<f", 0.5)
    return head + pixel * (width * height)


# TGA, PCX, BMP --------------------------------------------------------------

def tga_rle(width, height, depth):
    """Run-length TARGA, runs of 128 pixels within each row; 8 bits is colour-mapped."""
    mapped = depth == 8
    header = bytes([0, 1 if mapped else 0, 9 if mapped else 10]) + le16(0) + le16(256 if mapped else 0)
    header += bytes([24 if mapped else 0]) + le16(0) + le16(0) + le16(width) + le16(height)
    header += bytes([depth, 8 if depth == 32 else 0])
    colour_map = bytes([40, 160, 220]) * 256 if mapped else b""
    pixel = {8: b"\x01", 16: le16(0x2A55), 24: b"\x28\xa0\xdc", 32: b"\x28\xa0\xdc\xff"}[depth]
    row = b""
    left = width
    while left > 0:
        n = min(128, left)
        row += bytes([0x80 | (n - 1)]) + pixel
        left -= n
    return header + colour_map + row * height


def pcx_rle(width, height, planes):
    """Run-length PCX: packets 0xC0 (a count of 0, which the decoder runs 256
    times) within each plane line."""
    header = bytes([10, 5, 1, 8]) + le16(0) + le16(0) + le16(width - 1) + le16(height - 1) + le16(72) + le16(72)
    header += b"\0" * 48 + b"\0" + bytes([planes]) + le16(width) + le16(1)
    header = header.ljust(128, b"\0")
    line = b""
    for value in ((1,) if planes == 1 else (200, 120, 40)):
        left = width
        while left > 0:
            n = min(256, left)
            line += (bytes([0xC0, value]) if n == 256 else bytes([0xC0 | n, value])) if n > 1 else bytes([0xC1, value])
            left -= n
    palette = (b"\x0c" + bytes([0, 0, 0, 40, 160, 220]) + b"\0" * 762) if planes == 1 else b""
    return header + line * height + palette


def bmp_rle8(width, height):
    """RLE8: runs of 255 to each row's end, the last row ended by end-of-bitmap."""
    row = b""
    left = width
    while left > 0:
        n = min(255, left)
        row += bytes([n, 1])
        left -= n
    data = (row + b"\x00\x00") * (height - 1) + row + b"\x00\x01"
    palette = b"\0\0\0\0" + bytes([220, 160, 40, 0]) + b"\0" * (254 * 4)
    offset = 14 + 40 + len(palette)
    info = le32(40) + le32(width) + le32(height) + le16(1) + le16(8) + le32(1) + le32(len(data))
    info += le32(2835) + le32(2835) + le32(256) + le32(0)
    return b"BM" + le32(offset + len(data)) + le32(0) + le32(offset) + info + palette + data


# Sun raster, IFF, CUT, WebP --------------------------------------------------

def ras_rle(width, height, depth):
    """Run-length Sun raster, runs of 256 bytes across rows; 8 bits with a
    full colour map (which the reader turns into 24-bit rows)."""
    full_map = depth == 8
    colour_map = (bytes([0, 220] + [0] * 254) + bytes([0, 160] + [0] * 254) + bytes([0, 40] + [0] * 254)
                  if full_map else b"")
    row = (width * depth + 15) // 16 * 2
    total = row * height
    value = 1 if full_map else 0x5A
    runs, rest = divmod(total, 256)
    data = bytes([0x80, 255, value]) * runs + (bytes([0x80, rest - 1, value]) if rest else b"")
    header = be32(0x59A66A95) + be32(width) + be32(height) + be32(depth) + be32(len(data)) + be32(2)
    header += be32(1 if full_map else 0) + be32(len(colour_map))
    return header + colour_map + data


def iff(width, height, planes):
    """ByteRun1-packed IFF: PBM (chunky 8-bit) for 8 planes, else ILBM."""
    pbm = planes == 8
    if pbm:
        line = (width + 1) & ~1
        values = [1]
    else:
        line = (width + 15) // 16 * 2
        colour = 0x5A3C96  # bit k of the colour is plane k's every bit
        values = [0xFF if colour >> k & 1 else 0x00 for k in range(planes)]
    body = b""
    for v in values:
        packed = b""
        left = line
        while left > 0:
            n = min(128, left)
            packed += bytes([257 - n if n > 1 else 0, v])
            left -= n
        body += packed
    body = body * height
    bmhd = be16(width) + be16(height) + be16(0) + be16(0) + bytes([planes, 0, 1, 0]) + be16(0) + bytes([1, 1])
    bmhd += be16(width) + be16(height)
    chunks = b"BMHD" + be32(len(bmhd)) + bmhd
    if planes <= 8:
        cmap = bytes([0, 0, 0, 220, 160, 40]) + b"\0" * 762
        chunks += b"CMAP" + be32(len(cmap)) + cmap
    chunks += b"BODY" + be32(len(body)) + body + (b"\0" if len(body) % 2 else b"")
    form = (b"PBM " if pbm else b"ILBM") + chunks
    return b"FORM" + be32(len(form)) + form


def cut_rle(width, height):
    """Dr. Halo CUT: runs of 127 to each line's end."""
    line = b""
    left = width
    while left > 0:
        n = min(127, left)
        line += bytes([0x80 | n, 0x80])
        left -= n
    line += b"\0"
    record = le16(len(line)) + line
    return le16(width) + le16(height) + le16(0) + record * height


def webp_lossless(width, height):
    buf = io.BytesIO()
    Image.new("RGBA", (width, height), (40, 160, 220, 255)).save(buf, "WEBP", lossless=True, quality=100, method=0)
    return buf.getvalue()


def webp_declaring(width, height):
    """A small lossless WebP with its VP8L header's sizes set to `width` x `height`."""
    data = bytearray(webp_lossless(16, 16))
    assert data[12:16] == b"VP8L" and data[20] == 0x2F
    bits = struct.unpack("<I", data[21:25])[0]
    bits = (bits & ~0x0FFFFFFF) | (width - 1) | (height - 1) << 14
    data[21:25] = struct.pack("<I", bits)
    return bytes(data)


# ---------------------------------------------------------------------------

def png_rgba8(width, height):
    """RGBA, 8 bits a channel, one colour; rows unfiltered."""
    z = zlib.compressobj(9)
    row = b"\0" + bytes([220, 160, 40, 255]) * width
    data = b"".join([z.compress(row) for _ in range(height)] + [z.flush()])
    ihdr = be32(width) + be32(height) + bytes([8, 6, 0, 0, 0])
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", data) +
            png_chunk(b"IEND", b""))


# Pictures beyond the budget, for finding what a process can hold at all
# (the 32-bit address space): only a build with the budget raised loads them.
CEILING = [(8192, 8192), (9000, 9000), (8192, 10240), (9500, 9500), (10000, 10000), (8192, 12288), (12000, 12000),
           (16384, 8192)]


def ceiling(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "manifest.tsv"), "w") as f:
        for w, h in CEILING:
            name = f"ceiling_png_rgba8_{w}x{h}.png"
            with open(os.path.join(out_dir, name), "wb") as p:
                p.write(png_rgba8(w, h))
            f.write(f"{name}\t{w}x{h}\tPNG RGBA 8-bit beyond the budget\n")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--ceiling":
        ceiling(sys.argv[2])
        return
    if len(sys.argv) != 2:
        sys.exit("usage: make_costly_images.py [--ceiling] OUT_DIR")
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    rows = []

    def put(name, expect, what, data=None):
        if data is not None:
            name = name.replace("{bytes}", str(len(data)))
        path = os.path.join(out_dir, name)
        if data is not None:
            with open(path, "wb") as f:
                f.write(data)
        size = os.path.getsize(path)
        if size >= MIB:
            sys.exit(f"make_costly_images: {name} is {size} bytes, not under 1 MiB")
        rows.append((name, expect, what))

    def size(w, h):
        return f"{w}x{h}"

    # The largest each family lets a small file declare, and just over.
    put("png_rgba16_8192x4096.png", size(W, H), "PNG RGBA 16-bit, one colour", png(W, H))
    put("png_rgba16_interlaced_8192x4096.png", size(W, H), "PNG RGBA 16-bit, Adam7", png(W, H, True))
    put("png_rgba16_16384x2048.png", size(16384, 2048), "PNG at GL's largest side", png(16384, 2048))
    # Sides that are not powers of two are rescaled to the nearest ones for
    # the mipmaps: these two become 8192 x 4096 and 16384 x 2048.
    put("png_rgba16_6145x5460.png", size(6145, 5460), "PNG RGBA 16-bit, rescaled to 8192 x 4096", png(6145, 5460))
    put("png_rgba16_12289x2730.png", size(12289, 2730), "PNG RGBA 16-bit, rescaled to 16384 x 2048",
        png(12289, 2730))
    put("png_over_8193x4096.png", "0", "PNG one column over the budget", png(*OVER))
    put("png_over_gl_16385x2047.png", "0", "PNG within the pixel budget, wider than GL", png(16385, 2047))
    put("ico_png_8192x4096.ico", size(W, H), "ICO holding the 16-bit PNG", ico_of_png(png(W, H)))

    name = "jpeg_progressive_100_scans_8192x4096.jpg"
    cjpeg(W, H, os.path.join(out_dir, name), progressive_scans([5, 2, 2]))
    put(name, size(W, H), "progressive JPEG, 4:4:4, 100 scans, AC refined bit by bit")
    with open(os.path.join(out_dir, name), "rb") as f:
        hundred = f.read()
    put("jpeg_progressive_101_scans_8192x4096.jpg", "0", "the same with its last scan twice: one over",
        one_scan_more(hundred))
    name = "jpeg_cmyk_progressive_100_scans_8192x4096.jpg"
    jpegtran_cmyk(W, H, os.path.join(out_dir, name))
    put(name, size(W, H), "progressive CMYK JPEG, 100 scans (jpegtran)")
    cjpeg(*OVER, os.path.join(out_dir, "jpeg_baseline_over_8193x4096.jpg"))
    put("jpeg_baseline_over_8193x4096.jpg", "0", "baseline JPEG one column over")

    put("gif_8192x4096.gif", size(W, H), "GIF frame of the whole budget (Pillow)", gif_pillow(W, H))
    put("gif_over_8193x4096.gif", "0", "GIF one column over (Pillow)", gif_pillow(*OVER))

    put("sgi_rle_shared_row_8192x4096.sgi", size(W, H), "SGI RGBA run-length, every row one stored row",
        sgi_shared_row(W, H, 4))
    put("sgi_over_8193x4096.sgi", "0", "SGI one column over", sgi_shared_row(*OVER, 4))

    put("psd_rle_grey8_8192x4096.psd", size(W, H), "PSD grey 8-bit run-length", psd_rle(W, H, 1, 8, 1))
    # 16 bits a channel: run-length rows cost twice the bytes, so fewer rows fit in 1 MiB.
    put("psd_rle_grey16_8192x4060.psd", size(W, 4060), "PSD grey 16-bit run-length", psd_rle(W, 4060, 1, 16, 1))
    put("psd_rle_rgba16_8192x1015.psd", size(W, 1015), "PSD RGBA 16-bit run-length", psd_rle(W, 1015, 4, 16, 3))
    put("psd_over_8193x4096.psd", "0", "PSD one column over", psd_rle(*OVER, 1, 8, 1))

    # Run-length RGBE spends 2 bytes a channel on each run of 127: 1 MiB holds about 16.5 million pixels.
    put("hdr_rle_8128x2031.hdr", size(8128, 2031), "Radiance HDR run-length, as many rows as 1 MiB holds",
        hdr_rle(8128, 2031))
    put("hdr_over_8193x4096.hdr", "0", "HDR header one column over, 8 scanlines", hdr_rle(*OVER)[:60 + 8 * 600])
    # PFM holds every float: 1 MiB is all the picture there can be.
    put("pfm_grey_511x511.pfm", size(511, 511), "PFM grey, as large as 1 MiB holds", pfm(511, 511, False))
    put("pfm_rgb_295x295.pfm", size(295, 295), "PFM RGB, as large as 1 MiB holds", pfm(295, 295, True))
    put("pfm_over_8193x4096.pfm", "0", "PFM header one column over, its data missing",
        pfm(8193, 4096, True)[:64])

    put("tga_rle8_8192x4096.tga", size(W, H), "TGA colour-mapped run-length", tga_rle(W, H, 8))
    put("tga_rle16_8192x4096.tga", size(W, H), "TGA 16-bit run-length", tga_rle(W, H, 16))
    put("tga_rle32_8192x3270.tga", size(W, 3270), "TGA 32-bit run-length, as many rows as 1 MiB holds",
        tga_rle(W, 3270, 32))
    put("tga_over_8193x4096.tga", "0", "TGA one column over", tga_rle(*OVER, 8))

    put("pcx_rle8_8192x4096.pcx", size(W, H), "PCX 8-bit run-length, runs of 256", pcx_rle(W, H, 1))
    put("pcx_rle24_8192x4096.pcx", size(W, H), "PCX 24-bit run-length, runs of 256", pcx_rle(W, H, 3))
    put("pcx_over_8193x4096.pcx", "0", "PCX one column over", pcx_rle(*OVER, 1))

    put("bmp_rle8_8192x4096.bmp", size(W, H), "BMP RLE8, runs of 255", bmp_rle8(W, H))
    put("bmp_over_8193x4096.bmp", "0", "BMP RLE8 one column over", bmp_rle8(*OVER))

    put("ras_rle8_full_map_8192x4096.ras", size(W, H), "Sun raster 8-bit run-length, full colour map",
        ras_rle(W, H, 8))
    put("ras_rle32_8192x2720.ras", size(W, 2720), "Sun raster 32-bit run-length, as many rows as 1 MiB holds",
        ras_rle(W, 2720, 32))
    put("ras_over_8193x4096.ras", "0", "Sun raster one column over", ras_rle(*OVER, 8))

    put("iff_pbm_8192x4096.lbm", size(W, H), "IFF PBM ByteRun1", iff(W, H, 8))
    put("iff_ilbm24_8192x2720.lbm", size(W, 2720), "IFF ILBM 24 planes, as many rows as 1 MiB holds",
        iff(W, 2720, 24))
    put("iff_over_8193x4096.lbm", "0", "IFF PBM one column over", iff(*OVER, 8))

    put("cut_rle_8192x4096.cut", size(W, H), "Dr. Halo CUT run-length", cut_rle(W, H))
    put("cut_over_8193x4096.cut", "0", "CUT one column over", cut_rle(*OVER))

    put("webp_lossless_8192x4096.webp", size(W, H), "WebP lossless (Pillow)", webp_lossless(W, H))
    put("webp_over_8193x4096.webp", "0", "WebP whose header declares one column over", webp_declaring(*OVER))

    # Known attack files: a few bytes declaring pictures far over the budget.
    put("attack_gif_65535x65535_{bytes}_bytes.gif", "0", "GIF frame of 65535 x 65535",
        gif_declaring(65535, 65535, True, 2))
    put("attack_gif_16384x16384_{bytes}_bytes.gif", "0", "GIF of 16384 x 16384",
        gif_declaring(16384, 16384, False, 8))
    put("attack_gif_11000x11000_{bytes}_bytes.gif", "0", "GIF of 11000 x 11000",
        gif_declaring(11000, 11000, False, 8))
    put("attack_hdr_32767x32767_{bytes}_bytes.hdr", "0", "HDR header of 32767 x 32767",
        hdr_header(32767, 32767))
    put("attack_psd_30000x30000_{bytes}_bytes.psd", "0", "PSD header of 30000 x 30000",
        psd_declaring(30000, 30000, 297))
    put("attack_sgi_65535x65535_shared_row.sgi", "0", "SGI of 65535 x 65535 (one channel) sharing one row",
        sgi_shared_row(65535, 65535, 1))
    put("attack_jpeg_10000_empty_scans.jpg", "0", "progressive JPEG of 10000 empty scans", jpeg_empty_scans(10000))

    with open(os.path.join(out_dir, "manifest.tsv"), "w") as f:
        for row in rows:
            f.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
