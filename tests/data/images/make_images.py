#!/usr/bin/env python3
"""Writes the small image files of the formats FreeImage reads but cannot
write (CUT, Koala, ILBM, PCX, Sun raster, SGI, XBM, DDS, MNG and PSD), each
laid out by hand from its format's public description: the one generator of
such files, for the tests and as the image fuzzer's seeds. They go into
valid/ beside the files FreeImage writes (fuzz/images/make_seeds.cpp) and are
committed; run this again only to change them:

    python3 tests/data/images/make_images.py            # writes valid/
    python3 tests/data/images/make_images.py --check    # exit 1 if they differ
"""
import os
import struct
import sys
import zlib

W, H = 4, 3
# The picture, top row first: RGB triples with a pure black key pixel.
PICTURE = [
    [(255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 0, 0)],
    [(255, 255, 0), (0, 255, 255), (255, 0, 255), (255, 255, 255)],
    [(128, 64, 32), (1, 0, 0), (32, 64, 128), (200, 200, 200)],
]
# Indexed form of the picture for the palette formats.
PALETTE = sorted({c for row in PICTURE for c in row})
INDEX = [[PALETTE.index(c) for c in row] for row in PICTURE]


def cut():
    # Dr. Halo: width, height, a reserved word, then per line a byte count,
    # run-length packets (top bit: a run of the next byte) and a 0 ending the
    # line. Grey levels: the palette lives in a separate file.
    out = struct.pack("<HHH", W, H, 0)
    for y, row in enumerate(INDEX):
        line = bytes([W]) + bytes(v * 20 for v in row) + b"\x00"
        if y == 1:  # one run, to take both kinds of packet
            line = bytes([0x80 | W, 90, 0])
        out += struct.pack("<H", len(line)) + line
    return out


def koala():
    # Commodore 64 multicolour bitmap: load address $6000, 8000 bytes of
    # bitmap, 1000 of screen memory, 1000 of colour memory, one background.
    bitmap = bytearray(8000)
    for cell in range(40):  # a pattern across the top character row
        for r in range(8):
            bitmap[cell * 8 + r] = (0b00011011 + cell + r) & 0xFF
    screen = bytes((i * 7) & 0xFF for i in range(1000))
    colour = bytes((i * 3) & 0x0F for i in range(1000))
    return b"\x00\x60" + bytes(bitmap) + screen + colour + b"\x06"


def ilbm():
    # IFF ILBM: FORM, a BMHD header, a CMAP palette and an uncompressed BODY
    # of interleaved bit planes, each row padded to 16 bits.
    planes = 4
    bmhd = struct.pack(">HHhhBBBBHBBhh", W, H, 0, 0, planes, 0, 0, 0, 0, 1, 1, W, H)
    cmap = b"".join(bytes(c) for c in PALETTE) + bytes(3 * (16 - len(PALETTE)))
    body = b""
    for row in INDEX:
        for p in range(planes):
            bits = 0
            for x, v in enumerate(row):
                bits |= ((v >> p) & 1) << (15 - x)
            body += struct.pack(">H", bits)

    def chunk(tag, data):
        return tag + struct.pack(">I", len(data)) + data + (b"\x00" if len(data) % 2 else b"")

    inner = b"ILBM" + chunk(b"BMHD", bmhd) + chunk(b"CMAP", cmap) + chunk(b"BODY", body)
    return b"FORM" + struct.pack(">I", len(inner)) + inner


def pcx_header(bits, planes, line):
    h = struct.pack("<BBBBHHHHHH", 10, 5, 1, bits, 0, 0, W - 1, H - 1, 72, 72)
    h += bytes(48) + b"\x00" + bytes([planes]) + struct.pack("<HH", line, 1)
    return h + bytes(128 - len(h))


def pcx_rle(data):
    out = b""
    for v in data:  # single bytes, and those with the top two bits set as runs of one
        out += bytes([0xC1, v]) if v >= 0xC0 else bytes([v])
    return out


def pcx8():
    # ZSoft PCX, one 8-bit plane, run-length rows, the 256-colour palette
    # after a 0x0C marker at the end.
    line = 4
    data = b"".join(bytes(row) + bytes(line - W) for row in INDEX)
    pal = b"".join(bytes(c) for c in PALETTE) + bytes(768 - 3 * len(PALETTE))
    return pcx_header(8, 1, line) + pcx_rle(data) + b"\x0c" + pal


def pcx24():
    # Three 8-bit planes (red, green, blue lines one after another).
    line = 4
    data = b""
    for row in PICTURE:
        for ch in range(3):
            data += bytes(c[ch] for c in row) + bytes(line - W)
    return pcx_header(8, 3, line) + pcx_rle(data)


def ras():
    # Sun raster: a 32-byte big-endian header, then rows of 24-bit BGR
    # pixels padded to 16 bits.
    rows = b""
    for row in PICTURE:
        r = b"".join(bytes((b, g, r_)) for (r_, g, b) in row)
        rows += r + (b"\x00" if len(r) % 2 else b"")
    return struct.pack(">8I", 0x59A66A95, W, H, 24, len(rows), 1, 0, 0) + rows


def sgi(rle=False):
    # SGI image: a 512-byte header, then channel planes, each from the bottom
    # row up: uncompressed, or run-length rows (here one literal packet and
    # the ending 0 each) after tables of row offsets and lengths.
    h = struct.pack(">HBBHHHHII4x", 474, 1 if rle else 0, 1, 3, W, H, 3, 0, 255)
    h += b"fixture".ljust(80, b"\x00") + struct.pack(">I", 0)
    h += bytes(512 - len(h))
    rows = [bytes(c[ch] for c in row) for ch in range(3) for row in reversed(PICTURE)]
    if not rle:
        return h + b"".join(rows)
    packed = [bytes([0x80 | len(r)]) + r + b"\x00" for r in rows]
    start = len(h) + 8 * len(rows)
    offsets, at = [], start
    for p in packed:
        offsets.append(at)
        at += len(p)
    return (h + struct.pack(">%dI" % len(rows), *offsets) + struct.pack(">%dI" % len(rows), *map(len, packed)) +
            b"".join(packed))


def xbm():
    # X11 bitmap: C source, rows of bits least significant first.
    rows = []
    for row in INDEX:
        v = 0
        for x, i in enumerate(row):
            v |= (1 if i % 2 else 0) << x
        rows.append("0x%02x" % v)
    return ("#define fixture_width %d\n#define fixture_height %d\nstatic char fixture_bits[] = {\n  %s };\n"
            % (W, H, ", ".join(rows))).encode()


def dds_header(flags, pitch, pf_flags, fourcc, bits, masks, height=H):
    h = b"DDS " + struct.pack("<7I", 124, flags, height, W, pitch, 0, 0) + bytes(44)
    h += struct.pack("<2I", 32, pf_flags) + fourcc + struct.pack("<5I", bits, *masks)
    h += struct.pack("<I", 0x1000) + bytes(16)
    return h


def dds32():
    # DirectDraw surface, uncompressed 32-bit BGRA rows with a given pitch.
    rows = b"".join(bytes((b, g, r, 255)) for row in PICTURE for (r, g, b) in row)
    h = dds_header(0x100F, W * 4, 0x41, b"\x00" * 4, 32, (0xFF0000, 0xFF00, 0xFF, 0xFF000000))
    return h + rows


def dds_dxt1():
    # DXT1: 4 x 4 blocks of two 5:6:5 colours and 2-bit indices; one block.
    h = dds_header(0x81007, 8, 0x4, b"DXT1", 0, (0, 0, 0, 0), height=4)
    c0, c1 = 0xF800, 0x001F  # red, blue
    return h + struct.pack("<HHI", c0, c1, 0b01000100010001000100010001000100)


def mng():
    # MNG: its signature, an MHDR, one embedded PNG image (IHDR, IDAT,
    # IEND) and MEND.
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    raw = b"".join(b"\x00" + b"".join(bytes(c) for c in row) for row in PICTURE)
    return (b"\x8aMNG\r\n\x1a\n" + chunk(b"MHDR", struct.pack(">7I", W, H, 1, 0, 0, 0, 1)) +
            chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b"") + chunk(b"MEND", b""))


def psd(rle):
    # Photoshop: a 26-byte header (3 channels of 8 bits, RGB), empty colour
    # mode, resource and layer sections, then the merged image as channel
    # planes, raw or as PackBits rows after a table of row lengths.
    out = b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, H, W, 8, 3) + struct.pack(">III", 0, 0, 0)
    planes = [bytes(c[ch] for c in row) for ch in range(3) for row in PICTURE]
    if not rle:
        return out + struct.pack(">H", 0) + b"".join(planes)
    packed = [bytes([len(p) - 1]) + p for p in planes]  # one literal packet a row
    return out + struct.pack(">H", 1) + b"".join(struct.pack(">H", len(p)) for p in packed) + b"".join(packed)


FILES = {
    "picture.cut": cut, "picture.koa": koala, "picture.lbm": ilbm, "picture.iff": ilbm, "picture.pcx": pcx8,
    "picture24.pcx": pcx24, "picture.ras": ras, "picture.sgi": sgi, "picture_rle.rgb": lambda: sgi(True),
    "picture.xbm": xbm, "picture.dds": dds32, "picture_dxt1.dds": dds_dxt1, "picture.mng": mng,
    "picture.psd": lambda: psd(False), "picture_rle.psd": lambda: psd(True),
}


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    out = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "valid")
    differ = []
    for name, make in FILES.items():
        path = os.path.join(out, name)
        data = make()
        if check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                differ.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if differ:
        print("not as make_images.py writes them, in %s: %s" % (out, ", ".join(differ)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
