#!/usr/bin/env python3
"""Writes the WebP pictures that both platforms' loading is checked against,
with Pillow (Debian's python3-pil, libwebp inside): lossless and lossy, each
with and without an alpha channel. Beside each lossy file goes what Pillow
decodes it to, as a PAM file (RGB_ALPHA): the expected pixels come from that
independent decoding, not from the library. The lossless files need none: a
lossless file decodes to exactly the picture written. The files are
committed; run this again only to change them:

    /usr/bin/python3 tests/data/images/webp/make_webp.py           # writes here
    /usr/bin/python3 tests/data/images/webp/make_webp.py --check   # exit 1 if stale
"""
import io
import os
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))

# The lossless picture, top row first, RGBA: a pure black key pixel, a
# near-black one, and alpha values that the loading must ignore (colour under
# alpha 0 is kept: exact=True).
SMALL = [
    [(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0), (0, 0, 0, 255)],
    [(255, 255, 0, 255), (0, 255, 255, 64), (255, 0, 255, 255), (255, 255, 255, 1)],
    [(128, 64, 32, 255), (1, 0, 0, 255), (32, 64, 128, 200), (200, 200, 200, 255)],
]


def small(mode):
    img = Image.new("RGBA", (4, 3))
    img.putdata([p for row in SMALL for p in row])
    return img if mode == "RGBA" else img.convert("RGB")


def gradient(mode, w=24, h=16):
    # Smooth ramps, a hard edge and a black corner: lossy coding changes the
    # values, the decoder must give the same changed values everywhere.
    img = Image.new("RGBA", (w, h))
    px = []
    for y in range(h):
        for x in range(w):
            if x < 4 and y < 4:
                px.append((0, 0, 0, 255))
            elif x >= w - 6:
                px.append((250, 20, 40, 255 - y * 15))
            else:
                px.append((x * 10, y * 15, 255 - x * 5, 80 + x * 7))
    img.putdata(px)
    return img if mode == "RGBA" else img.convert("RGB")


def pam(img):
    rgba = img.convert("RGBA")
    w, h = rgba.size
    head = "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h)
    return head.encode("ascii") + rgba.tobytes()


def encode(img, **options):
    out = io.BytesIO()
    img.save(out, "WEBP", **options)
    return out.getvalue()


def files():
    out = {
        "lossless_rgb.webp": encode(small("RGB"), lossless=True),
        "lossless_rgba.webp": encode(small("RGBA"), lossless=True, exact=True),
    }
    for name, mode in (("lossy_rgb", "RGB"), ("lossy_rgba", "RGBA")):
        data = encode(gradient(mode), quality=70, method=4)
        out[name + ".webp"] = data
        out[name + ".pam"] = pam(Image.open(io.BytesIO(data)))
    return out


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for name, data in sorted(files().items()):
        path = os.path.join(HERE, name)
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("make_webp.py: stale " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
