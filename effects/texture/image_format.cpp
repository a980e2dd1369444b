// Signatures of the image formats, from each format's own description. A
// signature is only a gate in front of the decoder: what the file then holds
// is the decoder's business and, for the fragile ones, image_check's.
#include "texture/image_format.h"

#include <cstring>

namespace ofx::texture {
namespace {

struct Head {
  const uint8_t *data;
  size_t size;

  bool at(size_t offset, const char *magic, size_t n) const {
    return size >= offset + n && std::memcmp(data + offset, magic, n) == 0;
  }
  bool starts(const char *magic, size_t n) const { return at(0, magic, n); }
  // `magic` anywhere in the first `window` bytes.
  bool within(size_t window, const char *magic) const {
    const size_t n = std::strlen(magic);
    for (size_t i = 0; i + n <= size && i + n <= window; ++i)
      if (std::memcmp(data + i, magic, n) == 0) return true;
    return false;
  }
};

#define MAGIC(s) s, sizeof(s) - 1

bool png(const Head &b) { return b.starts(MAGIC("\x89PNG\r\n\x1a\n")); }
bool tiff(const Head &b) {
  return b.starts(MAGIC("II*\0")) || b.starts(MAGIC("MM\0*")) || b.starts(MAGIC("II+\0")) || b.starts(MAGIC("MM\0+"));
}
bool pnm(const Head &b) { return b.size >= 2 && b.data[0] == 'P' && b.data[1] >= '1' && b.data[1] <= '6'; }

// Signatures long enough that a file of a format without one (whose first
// bytes are sizes and counts) does not carry them by chance.
bool another_formats(const Head &b, bool allow_tiff) {
  return png(b) || (!allow_tiff && tiff(b)) || b.starts(MAGIC("\x8aMNG\r\n\x1a\n")) ||
         b.starts(MAGIC("\x8bJNG\r\n\x1a\n")) || b.starts(MAGIC("GIF8")) || b.starts(MAGIC("8BPS")) ||
         b.starts(MAGIC("DDS ")) || b.starts(MAGIC("\x59\xa6\x6a\x95")) || b.starts(MAGIC("FORM")) ||
         b.starts(MAGIC("\0\0\0\x0cjP  ")) || b.starts(MAGIC("\x76\x2f\x31\x01")) || b.starts(MAGIC("RIFF")) ||
         b.starts(MAGIC("\xff\xd8\xff")) || b.starts(MAGIC("\xff\x4f\xff\x51"));
}

bool pnm_format(FREE_IMAGE_FORMAT f) {
  return f == FIF_PBM || f == FIF_PBMRAW || f == FIF_PGM || f == FIF_PGMRAW || f == FIF_PPM || f == FIF_PPMRAW;
}

}  // namespace

bool content_is(FREE_IMAGE_FORMAT named, const uint8_t *data, size_t size) {
  const Head b{data, size};
  if (data == nullptr || size == 0) return false;
  if (pnm_format(named)) return pnm(b);  // one decoder reads all six from their magic
  switch (named) {
    case FIF_BMP: return b.starts(MAGIC("BM")) || b.starts(MAGIC("BA"));
    case FIF_ICO:  // reserved 0, type 1 (icon), at least one image
      return b.starts(MAGIC("\0\0\1\0")) && size >= 6 && (data[4] | data[5]) != 0;
    case FIF_JPEG: return b.starts(MAGIC("\xff\xd8"));
    case FIF_JNG: return b.starts(MAGIC("\x8bJNG\r\n\x1a\n"));
    case FIF_MNG: return b.starts(MAGIC("\x8aMNG\r\n\x1a\n"));
    case FIF_LBM: return b.starts(MAGIC("FORM")) && (b.at(8, MAGIC("ILBM")) || b.at(8, MAGIC("PBM ")));
    case FIF_PCX:  // maker 10, version 0-5, encoding 0 or 1, 1 or 8 bits a plane
      return size >= 4 && data[0] == 0x0a && data[1] <= 5 && data[2] <= 1 && (data[3] == 1 || data[3] == 8);
    case FIF_PNG: return png(b);
    case FIF_RAS: return b.starts(MAGIC("\x59\xa6\x6a\x95"));
    case FIF_TIFF: return tiff(b);
    case FIF_PSD: return b.starts(MAGIC("8BPS"));
    case FIF_XBM: return b.within(256, "#define");
    case FIF_XPM: return b.within(256, "/* XPM */");
    case FIF_DDS:  // magic, then the sizes of the header and of its pixel format
      return b.starts(MAGIC("DDS ")) && b.at(4, MAGIC("\x7c\0\0\0")) && b.at(76, MAGIC("\x20\0\0\0"));
    case FIF_GIF: return b.starts(MAGIC("GIF87a")) || b.starts(MAGIC("GIF89a"));
    case FIF_HDR: return b.starts(MAGIC("#?"));
    case FIF_SGI: return b.starts(MAGIC("\x01\xda"));
    case FIF_EXR: return b.starts(MAGIC("\x76\x2f\x31\x01"));
    case FIF_J2K: return b.starts(MAGIC("\xff\x4f"));
    case FIF_JP2: return b.starts(MAGIC("\0\0\0\x0cjP  \r\n\x87\n"));
    case FIF_PFM: return b.starts(MAGIC("PF")) || b.starts(MAGIC("Pf"));
    case FIF_WEBP: return b.starts(MAGIC("RIFF")) && b.at(8, MAGIC("WEBP"));
    case FIF_JXR: return b.starts(MAGIC("II\xbc"));
    case FIF_PICT: return b.at(522, MAGIC("\0\x11\x02\xff\x0c\0"));  // version 2 picture
    // Camera raw files are often TIFF files.
    case FIF_RAW: return !another_formats(b, true);
    // No signature: TARGA, CUT, KOALA (whose load address is optional), PCD,
    // G3, WBMP, and any format this list does not know.
    default: return !another_formats(b, false);
  }
}

}  // namespace ofx::texture
