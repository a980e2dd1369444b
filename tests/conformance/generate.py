"""Writes the generated pictures of the conformance lane: every layout that
Pillow, ImageMagick, netpbm and cjpeg write for the formats the loader reads,
at odd and power-of-two sizes, each from a known source picture.

Usage: generate.py OUT_DIR    (writes OUT_DIR/<encoder>/<format>/... and
OUT_DIR/manifest.json, a list of {name, ref, kind, source?})

ref says how the expected pixels are found (lane.py): "pillow" decodes the
file itself, "djpeg" decodes a JPEG as the loader's FreeImage does, "source"
takes the source picture the encoder was given (formats Pillow cannot read,
written losslessly from pictures that fit them exactly).
"""
import json
import os
import shutil
import struct
import subprocess
import sys

from PIL import Image, PngImagePlugin

OUT = os.path.abspath(sys.argv[1])
SIZES = [(1, 1), (3, 2), (5, 4), (7, 5), (33, 17), (16, 8)]
MAGICK = next((p for p in ("/usr/bin/convert-im6.q16", "/usr/bin/convert") if os.path.exists(p)), None)
manifest = []

# 5-bit values whose widening to 8 bits is the same by scaling (v * 255 / 31,
# truncated or rounded) and by bit replication, so a 16-bit picture made of
# them has one right answer.
FIVE = [0, 1, 2, 5, 6, 9, 10, 11, 14, 15, 18, 19, 23, 27, 31]


def widen5(v):
    return v * 255 // 31


def colour(x, y, w, h, i=0):
    """A colour unique per position (so a flip or a turn shows) and never
    black: the GL check needs pictures without black."""
    r = (x * 53 + y * 17 + i * 29) % 200 + 30
    g = (y * 71 + x * 5 + i * 13) % 190 + 40
    b = ((x + 1) * (y + 2) * 37 + i * 7) % 210 + 20
    return (r, g, b)


def rgb_picture(w, h, black=False):
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = colour(x, y, w, h)
    if black:  # the colour key, and colours one step from it
        px[0, 0] = (0, 0, 0)
        if w > 1:
            px[w - 1, 0] = (1, 0, 0)
        if h > 1:
            px[0, h - 1] = (0, 0, 1)
        if w > 2:
            px[1, 0] = (0, 1, 0)
    return im


def rgba_picture(w, h, black=False):
    im = rgb_picture(w, h, black).convert("RGBA")
    px = im.load()
    for y in range(h):
        for x in range(w):
            r, g, b, _ = px[x, y]
            px[x, y] = (r, g, b, (x * 97 + y * 31) % 256)  # alpha must play no part
    return im


def grey_picture(w, h, black=False):
    im = Image.new("L", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = (x * 41 + y * 23) % 230 + 20
    if black:
        px[0, 0] = 0
        if w > 1:
            px[w - 1, 0] = 1
    return im


def palette_picture(w, h, colours, black=False):
    """A "P" picture using `colours` palette entries."""
    pal = []
    for i in range(colours):
        pal += list(colour(i, i * 3, 1, 1, i))
    if black:
        pal[0:3] = [0, 0, 0]
    im = Image.new("P", (w, h))
    im.putpalette(pal + [0] * (768 - len(pal)))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = (x + 2 * y + (x * y) // 3) % colours
    return im


def bilevel_picture(w, h):
    im = Image.new("1", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = 255 if (x * 3 + y * 5 + x * y) % 7 < 4 else 0
    return im


def grey16_values(w, h):
    """16-bit greys whose low bytes are all over the place: the top 8 bits and
    a rounding differ, and the range is not 0..65535 (a stretch shows)."""
    return [[((x * 5 + y * 3) % 11) * 4100 + 9000 + ((x * 131 + y * 17) % 256) for x in range(w)] for y in range(h)]


def rgb16_values(w, h):
    return [[tuple((c * 257 + ((x * 89 + y * 13 + k * 71) % 256)) & 0xFFFF for k, c in enumerate(colour(x, y, w, h)))
             for x in range(w)] for y in range(h)]


def write_pnm16(path, rows, channels):
    h, w = len(rows), len(rows[0])
    data = bytearray()
    for row in rows:
        for v in row:
            for c in (v if channels == 3 else (v,)):
                data += struct.pack(">H", c)
    with open(path, "wb") as f:
        f.write(b"P%d\n%d %d\n65535\n" % (6 if channels == 3 else 5, w, h) + bytes(data))


def write_pam(path, im):
    """RGBA or grey+alpha as PAM, which ImageMagick and netpbm read exactly."""
    tuple_type = {"RGBA": b"RGB_ALPHA", "LA": b"GRAYSCALE_ALPHA"}[im.mode]
    depth = len(im.mode)
    with open(path, "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n" % (im.width, im.height, depth,
                                                                                        tuple_type))
        f.write(im.tobytes())


def add(path, ref="pillow", kind="valid", source=None):
    entry = {"name": os.path.relpath(path, OUT), "ref": ref, "kind": kind}
    if any(e["name"] == entry["name"] for e in manifest):
        return  # layouts without a colour-key variant are written once per size
    if source is not None:
        entry["source"] = os.path.relpath(source, OUT)
    manifest.append(entry)


def folder(*parts):
    d = os.path.join(OUT, *parts)
    os.makedirs(d, exist_ok=True)
    return d


def run(cmd, stdout=None):
    subprocess.run(cmd, check=True, stdout=stdout, stderr=subprocess.PIPE)


def size_name(w, h):
    return "%dx%d" % (w, h)


# Source pictures: what the encoders are given, and what "source" refs name.
SRC = os.path.join(OUT, "source")


def source(kind, w, h, black=False):
    """Writes the source picture once; returns (path, PIL image)."""
    os.makedirs(SRC, exist_ok=True)
    name = "%s_%s%s" % (kind, size_name(w, h), "_key" if black else "")
    if kind in ("grey16", "rgb16"):
        path = os.path.join(SRC, name + (".pgm" if kind == "grey16" else ".ppm"))
        if kind == "grey16":
            write_pnm16(path, grey16_values(w, h), 1)
        else:
            write_pnm16(path, rgb16_values(w, h), 3)
        return path, None
    if kind == "rgb":
        im = rgb_picture(w, h, black)
    elif kind == "rgba":
        im = rgba_picture(w, h, black)
    elif kind == "grey":
        im = grey_picture(w, h, black)
    elif kind == "greya":
        g = grey_picture(w, h, black)
        a = Image.new("L", (w, h))
        a.putdata([(i * 53) % 256 for i in range(w * h)])
        im = Image.merge("LA", (g, a))
    elif kind.startswith("pal"):
        im = palette_picture(w, h, int(kind[3:]), black)
    elif kind == "bilevel":
        im = bilevel_picture(w, h)
    elif kind == "rgb565" or kind == "rgb555":
        im = Image.new("RGB", (w, h))
        px = im.load()
        for y in range(h):
            for x in range(w):
                c = [FIVE[(x * 3 + y * 7 + k * 5) % len(FIVE)] for k in range(3)]
                px[x, y] = tuple(widen5(v) for v in c)
                if px[x, y] == (0, 0, 0):
                    px[x, y] = (255, 0, 0)
    elif kind == "rgb444":
        im = Image.new("RGBA", (w, h))
        px = im.load()
        for y in range(h):
            for x in range(w):
                c = [((x * 5 + y * 3 + k * 7) % 15 + 1) * 17 for k in range(3)]
                px[x, y] = tuple(c) + (((x + y) % 16) * 17,)
    else:
        raise ValueError(kind)
    if im.mode in ("RGBA", "LA"):
        path = os.path.join(SRC, name + ".pam")
        write_pam(path, im)
    elif im.mode == "P":
        path = os.path.join(SRC, name + ".png")
        im.save(path)
    else:
        path = os.path.join(SRC, name + (".pbm" if im.mode == "1" else ".pgm" if im.mode == "L" else ".ppm"))
        im.save(path)
    return path, im


def each_size(black_at=(7, 5)):
    for w, h in SIZES:
        yield w, h, False
    yield black_at[0], black_at[1], True


# --- Pillow -----------------------------------------------------------------

def pillow():
    d = folder("pil", "png")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for kind in ("rgb", "rgba", "grey", "greya", "pal2", "pal4", "pal16", "pal256", "bilevel"):
            path, im = source(kind, w, h, key)
            out = os.path.join(d, "%s_%s.png" % (kind, sz))
            if kind.startswith("pal"):
                im.save(out, bits={"pal2": 1, "pal4": 2, "pal16": 4, "pal256": 8}[kind])
            else:
                im.save(out)
            add(out)
        # tRNS: a transparent palette entry and a transparent RGB colour.
        _, im = source("pal16", w, h, key)
        out = os.path.join(d, "pal16_trns_%s.png" % sz)
        im.save(out, transparency=3)
        add(out)
        _, im = source("rgb", w, h, key)
        out = os.path.join(d, "rgb_trns_%s.png" % sz)
        im.save(out, transparency=im.getpixel((0, 0)))
        add(out)
        _, im = source("grey", w, h, key)
        out = os.path.join(d, "grey_trns_%s.png" % sz)
        im.save(out, transparency=im.getpixel((0, 0)))
        add(out)
        # gAMA 1/2.2: what most files carry; the loader's decoder leaves such
        # pictures as they are.
        info = PngImagePlugin.PngInfo()
        info.add(b"gAMA", struct.pack(">I", 45455))
        out = os.path.join(d, "rgb_gama45455_%s.png" % sz)
        im_rgb = source("rgb", w, h, key)[1]
        im_rgb.save(out, pnginfo=info)
        add(out)
        # A gamma far from it: corrected by the loader's decoder.
        info = PngImagePlugin.PngInfo()
        info.add(b"gAMA", struct.pack(">I", 100000))
        out = os.path.join(d, "rgb_gama100000_%s.png" % sz)
        im_rgb.save(out, pnginfo=info)
        add(out)
        # 16-bit grey.
        path16, _ = source("grey16", w, h)
        out = os.path.join(d, "grey16_%s.png" % sz)
        Image.open(path16).save(out)
        add(out)

    d = folder("pil", "jpeg")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        im = source("rgb", w, h, key)[1]
        for sub, name in ((0, "444"), (1, "422"), (2, "420")):
            out = os.path.join(d, "rgb%s_q90_%s.jpg" % (name, sz))
            im.save(out, quality=90, subsampling=sub)
            add(out, "djpeg")
        out = os.path.join(d, "rgb420_progressive_%s.jpg" % sz)
        im.save(out, quality=85, subsampling=2, progressive=True)
        add(out, "djpeg")
        out = os.path.join(d, "grey_q90_%s.jpg" % sz)
        source("grey", w, h, key)[1].save(out, quality=90)
        add(out, "djpeg")
        # Exif with an orientation: flags 0 must not turn the picture.
        exif = Image.Exif()
        exif[0x0112] = 6
        exif[0x010F] = "conformance"
        out = os.path.join(d, "rgb420_exif_orient6_%s.jpg" % sz)
        im.save(out, quality=90, exif=exif.tobytes())
        add(out, "djpeg")

    d = folder("pil", "gif")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for kind in ("pal2", "pal16", "pal256"):
            im = source(kind, w, h, key)[1]
            out = os.path.join(d, "%s_%s.gif" % (kind, sz))
            im.save(out, interlace=False)
            add(out)
            out = os.path.join(d, "%s_interlaced_%s.gif" % (kind, sz))
            im.save(out, interlace=True)
            add(out)
        im = source("pal16", w, h, key)[1]
        out = os.path.join(d, "pal16_transparent_%s.gif" % sz)
        im.save(out, transparency=2)
        add(out)
        # Two frames, each with its own local palette: the first one counts.
        other = source("pal16", w, h, key)[1].copy()
        other.putpalette([(255 - v) for v in im.getpalette()[:48]] + [0] * (768 - 48))
        out = os.path.join(d, "pal16_two_frames_local_palettes_%s.gif" % sz)
        im.save(out, save_all=True, append_images=[other], optimize=False)
        add(out)

    d = folder("pil", "bmp")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for kind in ("bilevel", "grey", "pal256", "rgb", "rgba"):
            out = os.path.join(d, "%s_%s.bmp" % (kind, sz))
            source(kind, w, h, key)[1].save(out)
            add(out)

    d = folder("pil", "tga")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for kind in ("grey", "greya", "pal256", "rgb", "rgba"):
            im = source(kind, w, h, key)[1]
            for comp in (None, "tga_rle"):
                out = os.path.join(d, "%s_%s_%s.tga" % (kind, "rle" if comp else "raw", sz))
                im.save(out, compression=comp)
                add(out)
            im.save(os.path.join(d, "%s_raw_topdown_%s.tga" % (kind, sz)), orientation=1)
            add(os.path.join(d, "%s_raw_topdown_%s.tga" % (kind, sz)))

    d = folder("pil", "pcx")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for kind in ("bilevel", "grey", "pal256", "rgb"):
            out = os.path.join(d, "%s_%s.pcx" % (kind, sz))
            source(kind, w, h, key)[1].save(out)
            add(out)

    d = folder("pil", "pnm")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for kind, ext in (("bilevel", "pbm"), ("grey", "pgm"), ("rgb", "ppm")):
            out = os.path.join(d, "%s_%s.%s" % (kind, sz, ext))
            source(kind, w, h, key)[1].save(out)
            add(out)

    d = folder("pil", "sgi")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for kind in ("grey", "rgb", "rgba"):
            out = os.path.join(d, "%s_%s.sgi" % (kind, sz))
            source(kind, w, h, key)[1].save(out)
            add(out)

    d = folder("pil", "ico")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for kind in ("rgb", "rgba"):
            im = source(kind, w, h, key)[1]
            out = os.path.join(d, "%s_png_%s.ico" % (kind, sz))
            im.save(out, sizes=[(w, h)])
            add(out)
            out = os.path.join(d, "%s_bmp_%s.ico" % (kind, sz))
            im.save(out, sizes=[(w, h)], bitmap_format="bmp")
            add(out)

    d = folder("pil", "xbm")
    for w, h, _ in each_size():
        out = os.path.join(d, "bilevel_%s.xbm" % size_name(w, h))
        source("bilevel", w, h)[1].save(out)
        add(out)

    d = folder("pil", "webp")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for kind in ("rgb", "rgba"):
            out = os.path.join(d, "%s_lossless_%s.webp" % (kind, sz))
            source(kind, w, h, key)[1].save(out, lossless=True, exact=True)
            add(out)

    d = folder("pil", "tiff")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for kind in ("rgb", "grey"):
            out = os.path.join(d, "%s_%s.tif" % (kind, sz))
            source(kind, w, h, key)[1].save(out)
            add(out)
        for kind in ("rgb", "rgba", "grey", "pal16", "bilevel"):
            for comp in ("packbits", "tiff_lzw", "tiff_adobe_deflate"):
                out = os.path.join(d, "%s_%s_%s.tif" % (kind, comp, sz))
                source(kind, w, h, key)[1].save(out, compression=comp)
                add(out)


# --- ImageMagick --------------------------------------------------------------

def magick(src, out, *options, ref="pillow", fmt=None, kind="valid"):
    """convert SRC [options] [FMT:]OUT, without the ancillary chunks that carry
    no picture (and a date that would make every run differ)."""
    target = "%s:%s" % (fmt, out) if fmt else out
    run([MAGICK, src, "-define", "png:exclude-chunks=date,time,gAMA,cHRM,sRGB,bKGD,iCCP,tEXt,zTXt",
         "-strip"] + list(options) + [target])
    add(out, ref, kind=kind, source=src if kind == "valid" else None)


def imagemagick():
    if MAGICK is None:
        raise SystemExit("ImageMagick's convert is missing (scripts/setup installs imagemagick)")
    d = folder("magick", "png")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        rgb, _ = source("rgb", w, h, key)
        rgba, _ = source("rgba", w, h, key)
        rgb16, _ = source("rgb16", w, h)
        grey16, _ = source("grey16", w, h)
        pal16, _ = source("pal16", w, h, key)
        magick(rgb, os.path.join(d, "rgb_interlaced_%s.png" % sz), "-interlace", "PNG", fmt="PNG24")
        magick(rgba, os.path.join(d, "rgba_interlaced_%s.png" % sz), "-interlace", "PNG", fmt="PNG32")
        magick(rgb16, os.path.join(d, "rgb16_%s.png" % sz), fmt="PNG48")
        magick(rgb16, os.path.join(d, "rgb16_interlaced_%s.png" % sz), "-interlace", "PNG", fmt="PNG48")
        magick(rgba, os.path.join(d, "rgba16_%s.png" % sz), "-depth", "16", fmt="PNG64")
        magick(grey16, os.path.join(d, "grey16_interlaced_%s.png" % sz), "-interlace", "PNG")
        magick(pal16, os.path.join(d, "pal16_interlaced_%s.png" % sz), "-interlace", "PNG", fmt="PNG8")

    d = folder("magick", "bmp")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        rgb, _ = source("rgb", w, h, key)
        rgba, _ = source("rgba", w, h, key)
        pal16, _ = source("pal16", w, h, key)
        pal256, _ = source("pal256", w, h, key)
        bilevel, _ = source("bilevel", w, h)
        magick(rgb, os.path.join(d, "rgb24_v5_%s.bmp" % sz))  # ImageMagick's default header
        magick(rgb, os.path.join(d, "rgb24_v3_%s.bmp" % sz), fmt="BMP3")
        magick(rgb, os.path.join(d, "rgb24_os2_%s.bmp" % sz), fmt="BMP2")
        magick(rgba, os.path.join(d, "rgba32_v5_%s.bmp" % sz))
        magick(rgba, os.path.join(d, "rgba32_v3_%s.bmp" % sz), fmt="BMP3")
        magick(pal16, os.path.join(d, "pal16_v3_%s.bmp" % sz), "-type", "Palette", "-compress", "None", fmt="BMP3")
        magick(pal256, os.path.join(d, "pal8_v3_%s.bmp" % sz), "-type", "Palette", "-compress", "None", fmt="BMP3")
        magick(pal256, os.path.join(d, "pal8_rle8_v3_%s.bmp" % sz), "-type", "Palette", "-compress", "RLE",
               fmt="BMP3")
        magick(pal256, os.path.join(d, "pal8_v5_%s.bmp" % sz), "-type", "Palette", "-compress", "None")
        magick(bilevel, os.path.join(d, "pal1_v3_%s.bmp" % sz), "-type", "Bilevel", fmt="BMP3")
        for sub, kind in (("RGB565", "rgb565"), ("RGB555", "rgb555"), ("ARGB1555", "rgb555"), ("ARGB4444", "rgb444")):
            src, _ = source(kind, w, h)
            magick(src, os.path.join(d, "bitfields_%s_%s.bmp" % (sub.lower(), size_name(w, h))), "-define",
                   "bmp:subtype=" + sub)
            # BMP3 marks these BI_BITFIELDS but writes no masks after the
            # 40-byte header: the pixels start where the masks belong.
            magick(src, os.path.join(d, "bitfields_%s_v3_%s.bmp" % (sub.lower(), size_name(w, h))), "-define",
                   "bmp:subtype=" + sub, fmt="BMP3", kind="dubious")

    d = folder("magick", "tga")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        rgb, _ = source("rgb", w, h, key)
        rgba, _ = source("rgba", w, h, key)
        grey, _ = source("grey", w, h, key)
        pal256, _ = source("pal256", w, h, key)
        for comp, tag in (("None", "raw"), ("RLE", "rle")):
            magick(rgb, os.path.join(d, "rgb24_%s_%s.tga" % (tag, sz)), "-compress", comp)
            magick(rgba, os.path.join(d, "rgba32_%s_%s.tga" % (tag, sz)), "-compress", comp)
            magick(grey, os.path.join(d, "grey_%s_%s.tga" % (tag, sz)), "-compress", comp)
            magick(pal256, os.path.join(d, "pal8_%s_%s.tga" % (tag, sz)), "-type", "Palette", "-compress", comp)

    d = folder("magick", "pcx")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        magick(source("rgb", w, h, key)[0], os.path.join(d, "rgb24_3planes_%s.pcx" % sz))
        magick(source("rgba", w, h, key)[0], os.path.join(d, "rgba32_4planes_%s.pcx" % sz))
        magick(source("pal256", w, h, key)[0], os.path.join(d, "pal8_%s.pcx" % sz), "-type", "Palette")
        magick(source("pal16", w, h, key)[0], os.path.join(d, "pal16_%s.pcx" % sz), "-type", "Palette")

    d = folder("magick", "sgi")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for comp, tag in (("None", "raw"), ("RLE", "rle")):
            magick(source("rgb", w, h, key)[0], os.path.join(d, "rgb_%s_%s.sgi" % (tag, sz)), "-compress", comp)
            magick(source("rgba", w, h, key)[0], os.path.join(d, "rgba_%s_%s.sgi" % (tag, sz)), "-compress", comp)
            magick(source("grey", w, h, key)[0], os.path.join(d, "grey_%s_%s.sgi" % (tag, sz)), "-compress", comp)
        magick(source("rgb16", w, h)[0], os.path.join(d, "rgb16_raw_%s.sgi" % size_name(w, h)), "-compress", "None",
               "-depth", "16")

    d = folder("magick", "ras")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        magick(source("rgb", w, h, key)[0], os.path.join(d, "rgb24_%s.ras" % sz))
        magick(source("rgba", w, h, key)[0], os.path.join(d, "rgba32_%s.ras" % sz))
        magick(source("pal256", w, h, key)[0], os.path.join(d, "pal8_%s.ras" % sz), "-type", "Palette")

    d = folder("magick", "ico")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        magick(source("rgba", w, h, key)[0], os.path.join(d, "rgba_%s.ico" % sz))
        magick(source("pal16", w, h, key)[0], os.path.join(d, "pal16_%s.ico" % sz), "-type", "Palette")

    d = folder("magick", "psd")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for comp, tag in (("None", "raw"), ("RLE", "rle")):
            magick(source("rgb", w, h, key)[0], os.path.join(d, "rgb_%s_%s.psd" % (tag, sz)), "-compress", comp)
            magick(source("rgba", w, h, key)[0], os.path.join(d, "rgba_%s_%s.psd" % (tag, sz)), "-compress", comp)
            magick(source("grey", w, h, key)[0], os.path.join(d, "grey_%s_%s.psd" % (tag, sz)), "-compress", comp)
            magick(source("pal16", w, h, key)[0], os.path.join(d, "pal16_%s_%s.psd" % (tag, sz)), "-type",
                   "Palette", "-compress", comp)
        magick(source("rgb16", w, h)[0], os.path.join(d, "rgb16_raw_%s.psd" % size_name(w, h)), "-compress", "None",
               "-depth", "16")

    d = folder("magick", "dds")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for comp in ("none", "dxt1", "dxt5"):  # ImageMagick 6 writes DXT5 when asked for DXT3
            src = source("rgba" if comp != "dxt1" else "rgb", w, h, key)[0]
            magick(src, os.path.join(d, "%s_%s.dds" % (comp, sz)), "-define", "dds:compression=" + comp, "-define",
                   "dds:mipmaps=0")

    d = folder("magick", "xpm")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        magick(source("pal16", w, h, key)[0], os.path.join(d, "pal16_%s.xpm" % sz), ref="source")
        magick(source("pal256", w, h, key)[0], os.path.join(d, "pal256_%s.xpm" % sz), ref="source")
    d = folder("magick", "xbm")
    for w, h, _ in each_size():
        magick(source("bilevel", w, h)[0], os.path.join(d, "bilevel_%s.xbm" % size_name(w, h)), ref="source")
    d = folder("magick", "wbmp")
    for w, h, _ in each_size():
        magick(source("bilevel", w, h)[0], os.path.join(d, "bilevel_%s.wbmp" % size_name(w, h)), ref="source")
    d = folder("magick", "gif")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        magick(source("pal16", w, h, key)[0], os.path.join(d, "pal16_interlaced_%s.gif" % sz), "-interlace", "GIF")
        magick(source("pal256", w, h, key)[0], os.path.join(d, "pal256_%s.gif" % sz))
    d = folder("magick", "tiff")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        rgb, rgba = source("rgb", w, h, key)[0], source("rgba", w, h, key)[0]
        for comp, tag in (("None", "raw"), ("LZW", "lzw"), ("Zip", "zip"), ("RLE", "packbits")):
            magick(rgb, os.path.join(d, "rgb_%s_%s.tif" % (tag, sz)), "-compress", comp)
        magick(rgb, os.path.join(d, "rgb_lzw_predictor_%s.tif" % sz), "-compress", "LZW", "-define",
               "tiff:predictor=2")
        magick(rgba, os.path.join(d, "rgba_zip_predictor_%s.tif" % sz), "-compress", "Zip", "-define",
               "tiff:predictor=2")
        magick(rgb, os.path.join(d, "rgb_tiles_lzw_%s.tif" % sz), "-compress", "LZW", "-define",
               "tiff:tile-geometry=16x16")
        magick(rgba, os.path.join(d, "rgba_tiles_zip_%s.tif" % sz), "-compress", "Zip", "-define",
               "tiff:tile-geometry=16x16")
        magick(source("grey", w, h, key)[0], os.path.join(d, "grey_zip_%s.tif" % sz), "-compress", "Zip")
        magick(source("pal16", w, h, key)[0], os.path.join(d, "pal16_lzw_%s.tif" % sz), "-type", "Palette",
               "-compress", "LZW")
    for w, h, _ in each_size():
        magick(source("bilevel", w, h)[0], os.path.join(d, "bilevel_packbits_%s.tif" % size_name(w, h)), "-type",
               "Bilevel", "-compress", "RLE")


# --- netpbm -------------------------------------------------------------------

def netpbm_to(cmd, src, out, ref="pillow"):
    with open(out, "wb") as f:
        run(cmd + [src], stdout=f)
    add(out, ref, source=src)


def netpbm():
    d = folder("netpbm", "pnm")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        for kind, ext in (("bilevel", "pbm"), ("grey", "pgm"), ("rgb", "ppm"), ("grey16", "pgm"), ("rgb16", "ppm")):
            src = source(kind, w, h, key if "16" not in kind and kind != "bilevel" else False)[0]
            netpbm_to(["pnmtopnm"], src, os.path.join(d, "%s_raw_%s.%s" % (kind, sz, ext)), ref="source")
            netpbm_to(["pnmtoplainpnm"], src, os.path.join(d, "%s_plain_%s.%s" % (kind, sz, ext)), ref="source")
    d = folder("netpbm", "bmp")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        rgb = source("rgb", w, h, key)[0]
        netpbm_to(["ppmtobmp", "-windows", "-bpp", "24"], rgb, os.path.join(d, "rgb24_%s.bmp" % sz))
        netpbm_to(["ppmtobmp", "-os2", "-bpp", "24"], rgb, os.path.join(d, "rgb24_os2_%s.bmp" % sz))
        pal16 = os.path.join(SRC, "pal16_%s.ppm" % sz)
        Image.open(source("pal16", w, h, key)[0]).convert("RGB").save(pal16)
        netpbm_to(["ppmtobmp", "-windows", "-bpp", "4"], pal16, os.path.join(d, "pal4_%s.bmp" % sz))
        netpbm_to(["ppmtobmp", "-windows", "-bpp", "8"], pal16, os.path.join(d, "pal8_%s.bmp" % sz))
        netpbm_to(["ppmtobmp", "-windows", "-bpp", "1"], source("bilevel", w, h)[0],
                  os.path.join(d, "pal1_%s.bmp" % sz))
    d = folder("netpbm", "tga")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        rgb = source("rgb", w, h, key)[0]
        netpbm_to(["pamtotga", "-name=conformance", "-rgb", "-norle"], rgb, os.path.join(d, "rgb24_raw_%s.tga" % sz))
        netpbm_to(["pamtotga", "-name=conformance", "-rgb"], rgb, os.path.join(d, "rgb24_rle_%s.tga" % sz))
        netpbm_to(["pamtotga", "-name=conformance", "-mono"], source("grey", w, h, key)[0], os.path.join(d, "grey_rle_%s.tga" % sz))
        pal16 = os.path.join(SRC, "pal16_%s.ppm" % sz)
        netpbm_to(["pamtotga", "-name=conformance", "-cmap", "-norle"], pal16, os.path.join(d, "cmap_raw_%s.tga" % sz))
        netpbm_to(["pamtotga", "-name=conformance", "-cmap"], pal16, os.path.join(d, "cmap_rle_%s.tga" % sz))
    d = folder("netpbm", "pcx")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        netpbm_to(["ppmtopcx", "-24bit"], source("rgb", w, h, key)[0], os.path.join(d, "rgb24_%s.pcx" % sz))
        pal16 = os.path.join(SRC, "pal16_%s.ppm" % sz)
        netpbm_to(["ppmtopcx", "-packed"], pal16, os.path.join(d, "pal4_packed_%s.pcx" % sz))
        netpbm_to(["ppmtopcx", "-planes", "4"], pal16, os.path.join(d, "pal4_4planes_%s.pcx" % sz))
        netpbm_to(["ppmtopcx", "-8bit"], pal16, os.path.join(d, "pal8_%s.pcx" % sz))
        netpbm_to(["ppmtopcx"], source("bilevel", w, h)[0], os.path.join(d, "pal1_%s.pcx" % sz))
    d = folder("netpbm", "sgi")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        netpbm_to(["pnmtosgi", "-rle"], source("rgb", w, h, key)[0], os.path.join(d, "rgb_rle_%s.sgi" % sz))
        netpbm_to(["pnmtosgi", "-verbatim"], source("grey", w, h, key)[0], os.path.join(d, "grey_raw_%s.sgi" % sz))
    d = folder("netpbm", "ras")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        rgb = source("rgb", w, h, key)[0]
        netpbm_to(["pnmtorast", "-standard"], rgb, os.path.join(d, "rgb_auto_%s.ras" % sz))
        netpbm_to(["pnmtorast", "-rle"], rgb, os.path.join(d, "rgb_auto_rle_%s.ras" % sz))
        pal16 = os.path.join(SRC, "pal16_%s.ppm" % sz)
        netpbm_to(["pnmtorast", "-rle"], pal16, os.path.join(d, "pal8_rle_%s.ras" % sz))
        netpbm_to(["pnmtorast", "-standard"], source("bilevel", w, h)[0], os.path.join(d, "pal1_%s.ras" % sz))
    d = folder("netpbm", "iff")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        rgb = source("rgb", w, h, key)[0]
        netpbm_to(["ppmtoilbm", "-24force"], rgb, os.path.join(d, "rgb24_%s.iff" % sz), ref="source")
        pal16 = os.path.join(SRC, "pal16_%s.ppm" % sz)
        netpbm_to(["ppmtoilbm"], pal16, os.path.join(d, "pal16_%s.iff" % sz),
                  ref="source")
    d = folder("netpbm", "xpm")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        netpbm_to(["ppmtoxpm"], os.path.join(SRC, "pal16_%s.ppm" % sz), os.path.join(d, "pal16_%s.xpm" % sz),
                  ref="source")
    d = folder("netpbm", "wbmp")
    for w, h, _ in each_size():
        netpbm_to(["pbmtowbmp"], source("bilevel", w, h)[0], os.path.join(d, "bilevel_%s.wbmp" % size_name(w, h)),
                  ref="source")
    d = folder("netpbm", "xbm")
    for w, h, _ in each_size():
        netpbm_to(["pbmtoxbm"], source("bilevel", w, h)[0], os.path.join(d, "bilevel_%s.xbm" % size_name(w, h)),
                  ref="source")


# --- cjpeg: what Pillow's encoder does not write ----------------------------------

def cjpeg():
    d = folder("cjpeg", "jpeg")
    for w, h, key in each_size():
        sz = size_name(w, h) + ("_key" if key else "")
        rgb = source("rgb", w, h, key)[0]
        for opts, tag in ((["-restart", "1"], "restart1row"), (["-restart", "2B"], "restart2blocks"),
                          (["-arithmetic"], "arithmetic"), (["-sample", "2x1"], "422"), (["-sample", "1x2"], "440"),
                          (["-sample", "1x1", "-progressive"], "444_progressive"), (["-optimize"], "optimized"),
                          (["-grayscale"], "greyscale"), (["-quality", "100", "-dct", "float"], "q100"),
                          (["-rgb"], "rgb_components")):
            out = os.path.join(d, "%s_%s.jpg" % (tag, sz))
            with open(out, "wb") as f:
                run(["cjpeg"] + opts + [rgb], stdout=f)
            add(out, "djpeg")


if __name__ == "__main__":
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    os.makedirs(OUT)
    pillow()
    imagemagick()
    netpbm()
    cjpeg()
    with open(os.path.join(OUT, "manifest.json"), "w") as f:
        json.dump(manifest, f, indent=0)
    print("generate: %d pictures" % len(manifest))
