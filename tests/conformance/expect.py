"""Expected pixels of a picture after the loader's conversion, from decoders
that share no code with the loader's FreeImage path:

- Pillow for lossless formats;
- netpbm's xbmtopbm and rasttopnm for XBM and Sun raster;
- a reading of BMP bit fields by their masks here, where Pillow has none;
- run-length BMP expanded here, where Pillow reads the file;
- djpeg -dct fast -nosmooth for JPEG (FreeImage's flags 0 are the fast
  integer IDCT without fancy upsampling);
- for PNG files whose gAMA chunk makes FreeImage correct them (FreeImage calls
  png_set_gamma(2.2, file gamma) whenever a file has gAMA), a small decoder of
  its own here with libpng's gamma tables rebuilt exactly (libpng 1.6 png.c:
  png_build_8bit_table, png_build_16bit_table, png_do_gamma's packed greys).

The conversion: red, green and blue of the decoded colour (16-bit samples by
their top 8 bits, greys as r = g = b), alpha 0 where all three are 0 and 255
elsewhere; output row 0 is the picture's top row read from its right edge.

expected(path, ref, source) returns a (height, width, 4) uint8 array, or None
when the reference decoder cannot read the file.
"""
import io
import math
import struct
import subprocess
import zlib

import numpy as np
from PIL import Image

SCREEN_GAMMA = 220000  # FreeImage's screen gamma 2.2 in libpng's fixed point


def finish(rgb):
    """(h, w, 3) picture in top-down rows -> the loader's RGBA layout."""
    rgb = np.ascontiguousarray(rgb[:, ::-1, :], dtype=np.uint8)
    alpha = np.where(rgb.any(axis=2), 255, 0).astype(np.uint8)
    return np.dstack([rgb, alpha])


def pillow_rgb(im):
    """Pillow's decoded picture (frame 0) as 8-bit RGB, or None."""
    mode = im.mode
    if mode in ("I", "I;16", "I;16B", "I;16L", "I;16N"):
        a = np.asarray(im, dtype=np.int64) if mode == "I" else np.frombuffer(
            im.tobytes(), dtype=">u2" if mode == "I;16B" else "<u2").reshape(im.height, im.width)
        if a.min() < 0 or a.max() > 65535:
            return None
        g = (a >> 8).astype(np.uint8)
        return np.dstack([g, g, g])
    if mode in ("1", "L", "LA", "La"):
        g = np.asarray(im.convert("L"))
        return np.dstack([g, g, g])
    if mode in ("P", "PA"):
        return np.asarray(im.convert("RGB"))
    if mode in ("RGB", "RGBA", "RGBX"):
        return np.asarray(im)[:, :, :3]
    return None  # CMYK, floats, premultiplied: no one right answer


def read_pam(path):
    """A PAM of 8-bit samples (what generate.py writes for RGBA and grey+alpha
    sources, which Pillow does not read)."""
    data = open(path, "rb").read()
    end = data.index(b"ENDHDR\n") + 7
    fields = dict(line.split(None, 1) for line in data[3:end - 7].decode().splitlines() if " " in line)
    w, h, depth = int(fields["WIDTH"]), int(fields["HEIGHT"]), int(fields["DEPTH"])
    a = np.frombuffer(data[end:end + w * h * depth], dtype=np.uint8).reshape(h, w, depth)
    return np.dstack([a[:, :, 0]] * 3) if depth <= 2 else a[:, :, :3]


def read_ppm16(path):
    """A raw PPM of 16-bit samples by their top 8 bits, or None for any other
    PNM. Pillow rounds such samples to 8 bits (v * 255 / 65535), which is not
    the loader's rule, and the 16-bit sources of generate.py are such files."""
    data = open(path, "rb").read()
    if data[:2] != b"P6":
        return None
    fields, pos = [], 2
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[pos:end]))
        pos = end
    w, h, maxval = fields
    if maxval != 65535:
        return None
    a = np.frombuffer(data[pos + 1:pos + 1 + w * h * 6], dtype=">u2").reshape(h, w, 3)
    return (a >> 8).astype(np.uint8)


def via_pillow(path):
    if path.endswith(".pam"):
        return read_pam(path)
    if path.endswith((".ppm", ".pnm")):
        rgb = read_ppm16(path)
        if rgb is not None:
            return rgb
    try:
        with Image.open(path) as im:
            im.seek(0)
            im.load()
            return pillow_rgb(im)
    except Exception:
        return None


# netpbm's own decoders, by file extension: what XBM and Sun raster files are
# judged by (README.md says why Pillow is not), and a second reading of BMP.
NETPBM_DECODERS = {"xbm": "xbmtopbm", "ras": "rasttopnm", "bmp": "bmptopnm", "tga": "tgatoppm"}


def via_netpbm(path):
    tool = NETPBM_DECODERS.get(path.rsplit(".", 1)[-1].lower())
    if tool is None:
        return None
    r = subprocess.run([tool, path], capture_output=True)
    if r.returncode != 0 or not r.stdout:
        return None
    try:
        with Image.open(io.BytesIO(r.stdout)) as im:
            im.load()
            return pillow_rgb(im)
    except Exception:
        return None


def via_bitfields(path):
    """An uncompressed BMP whose pixels are bit fields (BI_BITFIELDS or
    BI_ALPHABITFIELDS, 16 or 32 bits), read by its masks; None for any other
    file, and where a field of 3, 5, 6, 7 or more than 8 bits has no one
    8-bit value (rounding or truncating both occur). Fields of 1, 2, 4 and 8
    bits widen exactly (v * 255 / (2^n - 1))."""
    data = open(path, "rb").read()
    if len(data) < 54 or data[:2] != b"BM":
        return None
    off, hs = struct.unpack("<I", data[10:14])[0], struct.unpack("<I", data[14:18])[0]
    if hs < 40 or len(data) < 14 + hs:
        return None
    w, h, _, bpp, comp = struct.unpack("<iiHHI", data[18:34])
    if comp not in (3, 6) or bpp not in (16, 32) or w <= 0 or h == 0:
        return None
    masks_at = 14 + hs if hs < 52 else 54
    masks = struct.unpack("<III", data[masks_at:masks_at + 12])
    stride = (w * bpp + 31) // 32 * 4
    rows = abs(h)
    if len(data) < off + stride * rows:
        return None
    out = np.zeros((rows, w, 3), dtype=np.uint8)
    raw = np.frombuffer(data[off:off + stride * rows], dtype=np.uint8).reshape(rows, stride)
    px = raw[:, :w * bpp // 8].copy().view("<u2" if bpp == 16 else "<u4").astype(np.uint64)
    for c, m in enumerate(masks):
        if m == 0:
            continue
        shift = (m & -m).bit_length() - 1
        bits = bin(m).count("1")
        if (m >> shift) != (1 << bits) - 1 or bits not in (1, 2, 4, 8):
            return None
        out[:, :, c] = ((px >> shift) & ((1 << bits) - 1)) * (255 // ((1 << bits) - 1))
    return out if h < 0 else out[::-1]


def via_runs(path):
    """A run-length BMP (RLE8 or RLE4 under a 40-byte or longer header)
    expanded by the format's rules, or None: an encoded run repeats its byte
    (RLE4: alternates its two nibbles), an absolute run's bytes pad to 16
    bits, a delta moves right and up, a run past the row's end is cut there,
    and pixels no run reaches take palette entry 0 (as FreeImage leaves them;
    the BMP suite lets them be anything)."""
    data = open(path, "rb").read()
    if len(data) < 54 or data[:2] != b"BM":
        return None
    off, hs = struct.unpack("<I", data[10:14])[0], struct.unpack("<I", data[14:18])[0]
    w, h, _, bpp, comp = struct.unpack("<iiHHI", data[18:34])
    if hs < 40 or (comp, bpp) not in ((1, 8), (2, 4)) or w <= 0 or h <= 0:
        return None
    colours = struct.unpack("<I", data[46:50])[0] or 1 << bpp
    pal = [tuple(data[14 + hs + 4 * i:14 + hs + 4 * i + 3][::-1]) for i in range(colours)]
    idx = np.zeros((h, w), dtype=np.int64)
    x = y = 0
    i = off

    def put(v):
        nonlocal x
        if x < w and y < h:
            idx[y, x] = v
        x += 1
    while i + 1 < len(data):
        n, c = data[i], data[i + 1]
        i += 2
        if n:
            for k in range(n):
                put(c if bpp == 8 else (c >> 4 if k % 2 == 0 else c & 15))
        elif c == 0:
            x, y = 0, y + 1
        elif c == 1:
            break
        elif c == 2:
            x, y = x + data[i], y + data[i + 1]
            i += 2
        else:
            for k in range(c):
                put(data[i + k] if bpp == 8 else (data[i + k // 2] >> 4 if k % 2 == 0 else data[i + k // 2] & 15))
            i += ((c if bpp == 8 else (c + 1) // 2) + 1) & ~1
    if idx.max() >= len(pal):
        return None
    return np.array(pal, dtype=np.uint8)[idx][::-1]


def via_djpeg(path):
    r = subprocess.run(["djpeg", "-dct", "fast", "-nosmooth", "-pnm", path], capture_output=True)
    if r.returncode != 0 or not r.stdout:
        return None
    with Image.open(io.BytesIO(r.stdout)) as im:
        return pillow_rgb(im)


# --- PNG with gamma correction ---------------------------------------------------

def png_chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, out = 8, []
    while pos + 8 <= len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if len(body) != n or len(data) < pos + 12 + n:
            return None
        if zlib.crc32(kind + body) != struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])[0]:
            return None
        out.append((kind, body))
        pos += 12 + n
        if kind == b"IEND":
            break
    return out


def png_gamma(data):
    """The gamma_val libpng's tables use (1/(file * screen) in fixed point)
    when FreeImage's png_set_gamma turns correction on, else None."""
    chunks = png_chunks(data)
    if not chunks:
        return None
    gama = [b for k, b in chunks if k == b"gAMA" and len(b) == 4]
    if not gama:
        return None
    file_gamma = struct.unpack(">I", gama[0])[0]
    if file_gamma == 0:
        return None  # libpng drops a zero gAMA
    gtest = math.floor(SCREEN_GAMMA * file_gamma / 100000 + 0.5)
    if 95000 <= gtest <= 105000:  # png_gamma_significant: no correction
        return None
    return math.floor(1e15 / file_gamma / SCREEN_GAMMA + 0.5)


def significant(g):
    return g < 95000 or g > 105000


def table8(gamma_val):
    t = list(range(256))
    if significant(gamma_val):
        for v in range(1, 255):
            t[v] = int(math.floor(255 * math.pow(v / 255.0, gamma_val * 0.00001) + 0.5))
    return t


def gamma16(v, gamma_val, shift):
    if not significant(gamma_val):
        return v
    ig = v >> shift
    return int(math.floor(65535.0 * math.pow(ig * (1.0 / ((1 << (16 - shift)) - 1)), gamma_val * 0.00001) + 0.5))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def unfilter(raw, pos, width, height, bits_pp, out_rows):
    stride = (width * bits_pp + 7) // 8
    bpp = max(1, bits_pp // 8)
    prev = bytearray(stride)
    for _ in range(height):
        ftype = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out_rows.append(bytes(line))
        prev = line
    return pos


def samples(row, width, depth, channels):
    n = width * channels
    if depth == 16:
        return list(struct.unpack(">%dH" % n, row[:2 * n]))
    if depth == 8:
        return list(row[:n])
    per = 8 // depth
    mask = (1 << depth) - 1
    return [(row[i // per] >> (8 - depth * (i % per + 1))) & mask for i in range(n)]


def via_png_gamma(path, gamma_val):
    data = open(path, "rb").read()
    chunks = png_chunks(data)
    ihdr = dict(chunks)[b"IHDR"]
    width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", ihdr)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(b"".join(b for k, b in chunks if k == b"IDAT"))
    pic = [[None] * width for _ in range(height)]
    bits_pp = depth * channels
    if interlace:
        pos = 0
        for x0, y0, dx, dy in ADAM7:
            pw, ph = (width - x0 + dx - 1) // dx, (height - y0 + dy - 1) // dy
            if pw == 0 or ph == 0:
                continue
            rows = []
            pos = unfilter(raw, pos, pw, ph, bits_pp, rows)
            for j, row in enumerate(rows):
                s = samples(row, pw, depth, channels)
                for i in range(pw):
                    pic[y0 + j * dy][x0 + i * dx] = s[i * channels:(i + 1) * channels]
    else:
        rows = []
        unfilter(raw, 0, width, height, bits_pp, rows)
        for y, row in enumerate(rows):
            s = samples(row, width, depth, channels)
            for x in range(width):
                pic[y][x] = s[x * channels:(x + 1) * channels]

    t8 = table8(gamma_val)
    have_trns = any(k == b"tRNS" for k, _ in chunks)
    sbit = [b for k, b in chunks if k == b"sBIT"]
    out = np.zeros((height, width, 3), dtype=np.uint8)
    if ctype == 3:  # the palette is corrected, the indices are not
        plte = dict(chunks)[b"PLTE"]
        pal = [tuple(t8[plte[3 * i + k]] for k in range(3)) for i in range(len(plte) // 3)]
        for y in range(height):
            for x in range(width):
                idx = pic[y][x][0]
                out[y, x] = pal[idx] if idx < len(pal) else (0, 0, 0)
        return out
    shift = 0
    if depth == 16 and sbit:
        sig = max(sbit[0][:3]) if ctype & 2 else sbit[0][0]
        shift = 16 - sig if 0 < sig < 16 else 0
        shift = min(shift, 8)
    for y in range(height):
        for x in range(width):
            s = pic[y][x]
            colour = s[:3] if ctype & 2 else [s[0]] * 3
            if depth == 16:
                v = [gamma16(c, gamma_val, shift) >> 8 for c in colour]
            elif depth == 8:
                v = [t8[c] for c in colour]
            elif depth == 1:
                v = [c * 255 for c in colour]  # libpng leaves 1-bit greys alone
            elif depth == 2 or have_trns:
                # FreeImage widens 2-bit greys (and any low-depth grey with
                # tRNS) to 8 bits before the correction.
                scale = 255 // ((1 << depth) - 1)
                v = [t8[c * scale] for c in colour]
            else:  # 4-bit packed: the table's top 4 bits
                v = [(t8[c * 17] >> 4) * 17 for c in colour]
            out[y, x] = v
    return out


def expected(path, ref, source=None):
    if ref == "djpeg":
        rgb = via_djpeg(path)
    elif ref == "netpbm":
        rgb = via_netpbm(path)
    elif ref == "bitfields":
        rgb = via_bitfields(path)
    elif ref == "runs":
        rgb = via_runs(path)
    elif ref == "source":
        rgb = via_pillow(source)
    else:
        rgb = None
        if path.lower().endswith(".png"):
            try:
                g = png_gamma(open(path, "rb").read())
                if g is not None:
                    rgb = via_png_gamma(path, g)
                    if via_pillow(path) is None:
                        rgb = None  # damaged beyond what the small decoder checks
            except Exception:
                rgb = None
            else:
                if g is None:
                    rgb = via_pillow(path)
        else:
            rgb = via_pillow(path)
    return None if rgb is None else finish(rgb)
