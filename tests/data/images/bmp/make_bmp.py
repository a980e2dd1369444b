#!/usr/bin/python3
"""Writes the BMP fixtures of tests/test_image_bmp.cpp into this folder: files
as ImageMagick writes them (`convert`: v3, v5 and OS/2 headers, palettes,
RLE8, 16-bit 565 and 555, 32-bit) and files laid out here byte by byte from
the format's description (v2, v3 and v4 headers, OS/2 2.x, top-down rows,
RLE4 and RLE8 with literal runs, deltas and an early end, bitfield layouts
the decoder does not show itself). Each good file NAME.bmp gets NAME.ppm, the
picture it holds, top row first: the picture ImageMagick was given, or the
one laid out here, in either case read back by Pillow or ImageMagick where
they can and must agree. bad_*.bmp files are damaged on purpose and have no
picture. The files are committed; run this again only to change them:

    /usr/bin/python3 tests/data/images/bmp/make_bmp.py
    /usr/bin/python3 tests/data/images/bmp/make_bmp.py --check   # exit 1 if they differ
"""
import glob
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = HERE  # where the files are written: a scratch folder for --check
MAGICK = "/usr/bin/convert"

# A 5 x 3 picture of 15 colours (one pure black, the colour key; one nearly
# black), top row first. Odd width: every depth's rows need padding.
SMALL = [
    [(255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 0, 0), (255, 255, 255)],
    [(200, 100, 50), (12, 34, 56), (255, 255, 0), (0, 255, 255), (128, 128, 128)],
    [(255, 0, 255), (1, 0, 0), (90, 180, 45), (250, 5, 130), (64, 32, 16)],
]
# A 7 x 5 picture of 35 colours: too many for 4 bits, so palettes are 8-bit.
# Its colours for palettes: ImageMagick merges the nearly black one with black.
SMALL_PAL = [[(40, 0, 0) if p == (1, 0, 0) else p for p in row] for row in SMALL]
LARGE = [[(x * 36 + 3, y * 60 + 7, (x * y * 23 + 40) % 256) for x in range(7)] for y in range(5)]
LARGE[2][3] = (0, 0, 0)
BILEVEL = [[(255, 255, 255) if (x + y) % 3 else (0, 0, 0) for x in range(5)] for y in range(3)]


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def write_picture(name, picture):
    h, w = len(picture), len(picture[0])
    write(name + ".ppm", b"P6\n%d %d\n255\n" % (w, h) + bytes(c for row in picture for p in row for c in p))


def read_pillow(path):
    try:
        with Image.open(path) as im:
            im = im.convert("RGB")
            w, h = im.size
            data = im.tobytes()
    except Exception:
        return None
    return [[tuple(data[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]


def read_magick(path):
    # ImageMagick 6.9 calls a run-length file that ends right after its
    # end-of-bitmap cut short: it reads a copy with two more bytes (and the
    # file size to match).
    with open(path, "rb") as f:
        data = f.read()
    if struct.unpack_from("<I", data, 30)[0] in (1, 2):
        data = data[:2] + struct.pack("<I", len(data) + 2) + data[6:] + b"\0\0"
    with tempfile.NamedTemporaryFile(suffix=".bmp") as copy:
        copy.write(data)
        copy.flush()
        size = subprocess.run([MAGICK, copy.name, "-format", "%w %h", "info:"], capture_output=True, text=True)
        if size.returncode != 0:
            return None
        w, h = map(int, size.stdout.split())
        rgb = subprocess.run([MAGICK, copy.name, "-alpha", "off", "-depth", "8", "rgb:-"], capture_output=True).stdout
    return [[tuple(rgb[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]


def good(name, picture, checks=("pillow",)):
    """NAME.bmp (already written) holds `picture`: NAME.ppm, once the readers
    named in `checks` agree."""
    path = os.path.join(OUT, name + ".bmp")
    for reader in checks:
        got = {"pillow": read_pillow, "magick": read_magick}[reader](path)
        assert got == picture, "%s: %s reads %s, not %s" % (name, reader, got, picture)
    write_picture(name, picture)


def magick(name, picture, *args, fmt="BMP"):
    h, w = len(picture), len(picture[0])
    with tempfile.NamedTemporaryFile(suffix=".ppm") as src:
        src.write(b"P6\n%d %d\n255\n" % (w, h) + bytes(c for row in picture for p in row for c in p))
        src.flush()
        subprocess.run([MAGICK, src.name, *args, "%s:%s" % (fmt, os.path.join(OUT, name + ".bmp"))], check=True)


# --- Laid out here -------------------------------------------------------------------

def palette_of(picture):
    colours = sorted({p for row in picture for p in row})
    return colours, [[colours.index(p) for p in row] for row in picture]


def pack_rows(rows, bits):
    """Rows of pixel values (indices, or 16/32-bit words, or BGR triples for
    24 bits), first row first, each padded to four bytes."""
    out = b""
    for row in rows:
        if bits <= 8:
            line, acc, n = b"", 0, 0
            for v in row:
                acc, n = acc << bits | v, n + bits
                if n == 8:
                    line, acc, n = line + bytes([acc]), 0, 0
            if n:
                line += bytes([acc << (8 - n)])
        elif bits == 16:
            line = b"".join(struct.pack("<H", v) for v in row)
        elif bits == 24:
            line = b"".join(bytes((b, g, r)) for r, g, b in row)
        else:
            line = b"".join(struct.pack("<I", v) for v in row)
        out += line + b"\0" * (-len(line) % 4)
    return out


def bmp(width, height, bits, data, compression=0, info=40, masks=(), palette=(), colours_used=0, planes=1, os2=False):
    """A BMP file: the 14-byte file header, an info header of `info` bytes
    (masks inside it from 52 bytes on, after it for a 40-byte one with
    bitfields), the palette (BGR0, or BGR for OS/2 1.x) and `data`."""
    if info == 12:
        header = struct.pack("<IHHHH", 12, width, height, planes, bits)
        pal = b"".join(bytes((b, g, r)) for r, g, b in palette)
    else:
        header = struct.pack("<IiiHHIIiiII", info, width, height, planes, bits, compression, len(data), 2835, 2835,
                             colours_used, 0)
        m = list(masks) + [0] * (4 - len(masks))
        if info == 40 and compression in (3, 6):
            header += b"".join(struct.pack("<I", v) for v in masks)
        elif os2:
            header += b"\0" * (info - 40)  # units, reserved, recording, rendering, sizes, encoding, identifier
        else:
            if info >= 52:
                header += struct.pack("<III", *m[:3])
            if info >= 56:
                header += struct.pack("<I", m[3])
            if info >= 108:
                header += struct.pack("<I", 0x73524742) + b"\0" * 48  # sRGB, no endpoints or gamma
            if info == 124:
                header += struct.pack("<IIII", 4, 0, 0, 0)  # intent, no profile
        pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + len(header) + len(pal)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + pal + data


def bottom_up(rows):
    return list(reversed(rows))


def scale(v, m):
    """A bitfield channel scaled to 8 bits as the loader shows it (rounded
    down, as FreeImage shows 565 and 555)."""
    if m == 0:
        return 0
    shift = (m & -m).bit_length() - 1
    return ((v & m) >> shift) * 255 // (m >> shift)


def bitfield_picture(words, masks):
    return [[(scale(v, masks[0]), scale(v, masks[1]), scale(v, masks[2])) for v in row] for row in words]


def encode(picture, masks):
    """The picture as bitfield words (the top bits of each channel)."""
    out = []
    for row in picture:
        line = []
        for p in row:
            v = 0
            for c, m in zip(p, masks):
                shift, width = (m & -m).bit_length() - 1, bin(m).count("1")
                v |= (c >> (8 - width)) << shift
            line.append(v | (masks[3] if len(masks) > 3 else 0))
        out.append(line)
    return out


def indexed(grid, colours):
    return [[colours[i] for i in row] for row in grid]


def main():
    for old in glob.glob(os.path.join(OUT, "*.bmp")) + glob.glob(os.path.join(OUT, "*.ppm")):
        os.remove(old)

    # ImageMagick's own files. Its default BMP has a 124-byte header.
    magick("magick_v5_rgb24", SMALL, "-type", "TrueColor")
    good("magick_v5_rgb24", SMALL, ("pillow", "magick"))
    magick("magick_v3_rgb24", SMALL, "-type", "TrueColor", fmt="BMP3")
    good("magick_v3_rgb24", SMALL, ("pillow", "magick"))
    magick("magick_v5_rgb32", SMALL, "-type", "TrueColorAlpha")  # BI_BITFIELDS, bytes blue green red alpha
    good("magick_v5_rgb32", SMALL, ("pillow", "magick"))
    magick("magick_os2_rgb24", SMALL, "-type", "TrueColor", fmt="BMP2")
    good("magick_os2_rgb24", SMALL, ("pillow", "magick"))
    magick("magick_v3_pal1", BILEVEL, "-type", "Bilevel", fmt="BMP3")
    good("magick_v3_pal1", BILEVEL, ("pillow", "magick"))
    magick("magick_v5_pal4", SMALL_PAL, "-type", "Palette")
    good("magick_v5_pal4", SMALL_PAL, ("pillow", "magick"))
    magick("magick_v3_pal8", LARGE, "-type", "Palette", "-compress", "None", fmt="BMP3")
    good("magick_v3_pal8", LARGE, ("pillow", "magick"))
    magick("magick_v5_pal8", LARGE, "-type", "Palette", "-compress", "None")
    good("magick_v5_pal8", LARGE, ("pillow", "magick"))
    magick("magick_os2_pal8", LARGE, "-type", "Palette", fmt="BMP2")
    good("magick_os2_pal8", LARGE, ("pillow", "magick"))
    # RLE8 whose last row ends with end-of-line, then end-of-bitmap.
    magick("magick_v3_rle8", LARGE, "-type", "Palette", "-compress", "RLE", fmt="BMP3")
    good("magick_v3_rle8", LARGE, ("pillow", "magick"))
    for sub, masks in (("RGB565", (0xF800, 0x07E0, 0x001F)), ("RGB555", (0x7C00, 0x03E0, 0x001F))):
        name = "magick_v5_" + sub.lower()
        magick(name, SMALL, "-type", "TrueColor", "-define", "bmp:subtype=" + sub)
        # The words ImageMagick stored, scaled as FreeImage and Pillow scale them.
        with open(os.path.join(OUT, name + ".bmp"), "rb") as f:
            data = f.read()
        offset = struct.unpack_from("<I", data, 10)[0]
        words = [list(struct.unpack_from("<5H", data, offset + (2 - y) * 12)) for y in range(3)]
        good(name, bitfield_picture(words, masks), ("pillow",))

    # Laid out here.
    colours, grid = palette_of(SMALL)
    rows24 = bottom_up(SMALL)
    write("v3_rgb24_top_down.bmp", bmp(5, -3, 24, pack_rows(SMALL, 24)))
    good("v3_rgb24_top_down", SMALL, ("pillow", "magick"))
    write("v3_pal4_top_down.bmp", bmp(5, -3, 4, pack_rows(grid, 4), palette=colours, colours_used=len(colours)))
    good("v3_pal4_top_down", SMALL, ("pillow", "magick"))
    write("v4_rgb24.bmp", bmp(5, 3, 24, pack_rows(rows24, 24), info=108))
    good("v4_rgb24", SMALL, ("pillow", "magick"))
    write("os2v2_pal4.bmp", bmp(5, 3, 4, pack_rows(bottom_up(grid), 4), info=64, os2=True, palette=colours,
                                colours_used=len(colours)))
    good("os2v2_pal4", SMALL, ("pillow",))

    layouts = [
        # name, bits, compression, info, masks: layouts the decoder shows itself
        ("v3_bitfields_565", 16, 3, 40, (0xF800, 0x07E0, 0x001F)),  # masks after the 40-byte header
        ("v2_bitfields_565", 16, 3, 52, (0xF800, 0x07E0, 0x001F)),
        ("v3x_bitfields_555", 16, 3, 56, (0x7C00, 0x03E0, 0x001F, 0x0000)),
        ("v4_bitfields_bgra", 32, 3, 108, (0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000)),
        # and those it would show wrong, which become 24-bit rows
        ("v5_bitfields_4444", 16, 3, 124, (0x0F00, 0x00F0, 0x000F, 0xF000)),
        ("v5_bitfields_1555", 16, 3, 124, (0x7C00, 0x03E0, 0x001F, 0x8000)),
        ("v5_bitfields_332", 16, 3, 124, (0x00E0, 0x001C, 0x0003)),
        ("v4_bitfields_xbgr", 32, 3, 108, (0xFF000000, 0x00FF0000, 0x0000FF00)),
        ("v5_bitfields_rgba", 32, 3, 124, (0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000)),
        ("v3_alphabitfields_abgr", 32, 6, 40, (0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF)),
    ]
    for name, bits, compression, info, masks in layouts:
        words = encode(rows24, masks)
        write(name + ".bmp", bmp(5, 3, bits, pack_rows(words, bits), compression, info, masks))
        picture = bottom_up(bitfield_picture(words, masks))
        eight_bit = all(bin(m).count("1") == 8 for m in masks[:3])
        # Pillow reads the usual layouts; ImageMagick all, but scales narrow
        # fields its own way (4 bits: 15 is 240).
        # Neither reads compression 6 (alpha bitfields) or a 52-byte header.
        path = os.path.join(OUT, name + ".bmp")
        checks = tuple(r for r, ok in (("pillow", read_pillow(path) is not None),
                                       ("magick", eight_bit and read_magick(path) is not None)) if ok)
        good(name, picture, checks)

    # The 16-bit layout BI_RGB means (555), whatever masks a v5 header holds.
    masks = (0x7C00, 0x03E0, 0x001F)
    words = encode(rows24, masks)
    write("v5_rgb16_masks_ignored.bmp", bmp(5, 3, 16, pack_rows(words, 16), 0, 124, (0xF800, 0x07E0, 0x001F)))
    good("v5_rgb16_masks_ignored", bottom_up(bitfield_picture(words, masks)), ())

    # RLE4, 7 x 4: a run of two alternating nibbles, an odd literal run and
    # its padding, a delta over three pixels, an end-of-bitmap that leaves
    # the rest of the top row at index 0. Pillow 9.4 drops the last nibble of
    # odd literal runs and reads four bytes for a delta; ImageMagick is the
    # second reader here.
    rle_colours = [(10, 20, 30)] + [(i * 16, 255 - i * 16, (i * 40) % 256) for i in range(1, 16)]
    rle_colours[5] = (0, 0, 0)
    stream = bytes([
        7, 0x12, 0, 0,                              # row 0: 1 2 1 2 1 2 1
        0, 5, 0x34, 0x56, 0x70, 0, 2, 0x89, 0, 0,   # row 1: literal 3 4 5 6 7, run 8 9
        2, 0xAB, 0, 2, 3, 0, 2, 0xCD, 0, 0,         # row 2: a b, three skipped, c d
        0, 3, 0xEF, 0x10, 0, 1,                     # row 3: literal e f 1, end of bitmap
    ])
    grid4 = [[14, 15, 1, 0, 0, 0, 0], [10, 11, 0, 0, 0, 12, 13], [3, 4, 5, 6, 7, 8, 9], [1, 2, 1, 2, 1, 2, 1]]
    write("v3_rle4.bmp", bmp(7, 4, 4, stream, 2, palette=rle_colours, colours_used=16))
    good("v3_rle4", indexed(grid4, rle_colours), ("magick",))
    write("v5_rle4.bmp", bmp(7, 4, 4, stream, 2, info=124, palette=rle_colours, colours_used=16))
    good("v5_rle4", indexed(grid4, rle_colours), ("magick",))

    # RLE8, 6 x 5: a run, an odd literal run, a delta up a row, a run into
    # the row's padding (as ImageMagick writes them), an early end.
    stream8 = bytes([
        3, 5, 0, 3, 7, 8, 9, 0, 0, 0,    # row 0: 5 5 5, literal 7 8 9
        0, 2, 2, 1,                      # delta: row 1 and the start of row 2 skipped
        4, 11, 0, 0,                     # row 2: ... 11 11 11 11
        8, 12, 0, 0,                     # row 3: 12 12 12 12 12 12, two more in the padding
        2, 13, 0, 1,                     # row 4: 13 13, end of bitmap
    ])
    grid8 = [[13, 13, 0, 0, 0, 0], [12] * 6, [0, 0, 11, 11, 11, 11], [0] * 6, [5, 5, 5, 7, 8, 9]]
    write("v3_rle8_delta.bmp", bmp(6, 5, 8, stream8, 1, palette=rle_colours, colours_used=16))
    good("v3_rle8_delta", indexed(grid8, rle_colours), ("magick",))

    # Damaged on purpose: each is refused.
    bad = {
        # Past the padding: ImageMagick wraps it into the next row, Pillow cuts it
        "bad_rle8_run_past_row": bytes([9, 12, 0, 0]) + bytes([0, 0] * 4) + bytes([0, 1]),
        "bad_rle8_literal_past_row": bytes([0, 7, 1, 2, 3, 4, 5, 6, 7, 0]) + bytes([0, 0] * 5) + bytes([0, 1]),
        "bad_rle8_delta_past_row": bytes([3, 5, 0, 2, 4, 0, 0, 0]) + bytes([0, 0] * 4) + bytes([0, 1]),
        "bad_rle8_delta_past_top": bytes([0, 2, 0, 6, 0, 1]),
        "bad_rle8_without_end": bytes([6, 1, 0, 0] * 5),
        "bad_rle8_cut_in_literal": bytes([0, 6, 1, 2, 3]),
        "bad_rle8_index_past_palette": bytes([6, 16, 0, 0] * 5) + bytes([0, 1]),
    }
    for name, s in bad.items():
        write(name + ".bmp", bmp(6, 5, 8, s, 1, palette=rle_colours, colours_used=16))
    write("bad_rle8_top_down.bmp", bmp(6, -5, 8, bytes([6, 1, 0, 0] * 5) + bytes([0, 1]), 1, palette=rle_colours,
                                       colours_used=16))
    write("bad_rle4_of_8_bits.bmp", bmp(7, 4, 8, stream, 2, palette=rle_colours, colours_used=16))
    pal8 = pack_rows(bottom_up(palette_of(LARGE)[1]), 8)
    write("bad_pal8_index_past_palette.bmp", bmp(7, 5, 8, pal8, palette=palette_of(LARGE)[0][:20], colours_used=20))
    write("bad_palette_past_file.bmp", bmp(5, 3, 4, pack_rows(bottom_up(grid), 4), palette=colours,
                                           colours_used=1000))
    write("bad_pal4_rows_cut.bmp", bmp(5, 3, 4, pack_rows(bottom_up(grid), 4)[:-1], palette=colours))
    write("bad_rgb24_rows_cut.bmp", bmp(5, 3, 24, pack_rows(rows24, 24)[:-1]))
    write("bad_planes.bmp", bmp(5, 3, 24, pack_rows(rows24, 24), planes=2))
    write("bad_bits_2.bmp", bmp(5, 3, 2, pack_rows(bottom_up([[i % 4 for i in r] for r in grid]), 2),
                                palette=colours[:4]))
    write("bad_jpeg_inside.bmp", bmp(5, 3, 24, pack_rows(rows24, 24), 4))
    write("bad_os2v2_huffman.bmp", bmp(5, 3, 1, pack_rows(rows24, 24), 3, info=64, os2=True,
                                       palette=[(0, 0, 0), (255, 255, 255)]))
    for name, bits, masks in (("bad_mask_gap", 16, (0xF100, 0x07E0, 0x001F)),
                              ("bad_mask_overlap", 16, (0xF800, 0x0FE0, 0x001F)),
                              ("bad_mask_zero", 16, (0xF800, 0, 0x001F)),
                              ("bad_mask_wide", 32, (0x3FF00000, 0x000FFC00, 0x000003FF)),
                              ("bad_mask_past_16_bits", 16, (0x1F0000, 0x07E0, 0x001F))):
        write(name + ".bmp", bmp(5, 3, bits, pack_rows([[0] * 5] * 3, bits), 3, 124, masks))
    # ImageMagick's BMP3 with bitfields: no masks, pixels right after the header.
    magick("bad_magick_v3_rgb565_without_masks", SMALL, "-type", "TrueColor", "-define", "bmp:subtype=RGB565",
           fmt="BMP3")
    write("bad_bitfields_24.bmp", bmp(5, 3, 24, pack_rows(rows24, 24), 3, 124, (0xFF0000, 0xFF00, 0xFF)))


def files_in(folder):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "*.bmp")) +
                  glob.glob(os.path.join(folder, "*.ppm")))


def check():
    """Writes every file into a scratch folder and compares it with the
    committed ones: the same names, the same bytes."""
    global OUT
    with tempfile.TemporaryDirectory() as scratch:
        OUT = scratch
        main()
        made, committed = files_in(scratch), files_in(HERE)
        differ = sorted(set(made) ^ set(committed))
        for name in sorted(set(made) & set(committed)):
            with open(os.path.join(scratch, name), "rb") as a, open(os.path.join(HERE, name), "rb") as b:
                if a.read() != b.read():
                    differ.append(name)
    if differ:
        print("not as make_bmp.py writes them, in %s: %s" % (HERE, ", ".join(differ)))
        return 1
    print("%d files as make_bmp.py writes them" % len(made))
    return 0


if __name__ == "__main__":
    sys.exit(check() if "--check" in sys.argv[1:] else main())
