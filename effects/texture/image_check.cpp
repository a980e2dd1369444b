// Per-format policy for image files and the structural checks of the formats
// whose FreeImage decoders read past damaged input.
#include "texture/image_check.h"

#include "texture/image_bytes.h"
#include "texture/image_check_formats.h"

namespace ofx::texture {
namespace {

// TARGA: an 18-byte header, an ID field, a colour map, then the pixels, raw
// or as run-length packets (a count byte, then one pixel for a run or `count`
// pixels for a raw packet). The pixels must all be in the file: the decoder
// reads a damaged run-length stream far past its end. A version 2 footer's
// extension area and postage stamp must lie before the footer.
bool tga_ok(const Bytes &f) {
  if (f.size < 18) return false;
  const uint32_t id_length = f.u8(0), map_type = f.u8(1), type = f.u8(2);
  const uint32_t map_length = f.le16(5), map_bits = f.u8(7);
  const uint64_t width = f.le16(12), height = f.le16(14);
  const uint32_t depth = f.u8(16);
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  if (width == 0 || height == 0 || map_type > 1) return false;
  if (map_type == 1 && map_bits != 15 && map_bits != 16 && map_bits != 24 && map_bits != 32) return false;
  const uint64_t map_bytes = map_type == 1 ? uint64_t{map_length} * ((map_bits + 7) / 8) : 0;
  uint64_t at = 18 + uint64_t{id_length} + map_bytes;
  if (!f.holds(at, 0)) return false;
  const uint64_t pixel_bytes = (depth + 7) / 8, pixels = width * height;
  if (type < 9) {
    if (!f.holds(at, pixels * pixel_bytes)) return false;
  } else {
    // The decoder reads packets through a cache of (file size - pixel
    // offset) / height bytes and takes a pixel from it in one piece, so that
    // size must exceed a pixel's.
    if ((f.size - at) / height <= pixel_bytes) return false;
    for (uint64_t seen = 0; seen < pixels;) {
      if (!f.holds(at, 1)) return false;
      const uint32_t packet = f.u8(at++);
      const uint64_t count = (packet & 0x7f) + 1;
      const uint64_t bytes = packet & 0x80 ? pixel_bytes : count * pixel_bytes;
      if (!f.holds(at, bytes)) return false;
      // No packet reaches past the last pixel: the decoder's guard against
      // that counts rows without their padding, so a packet ending a pixel
      // or so past the picture writes beyond it.
      if (count > pixels - seen) return false;
      at += bytes;
      seen += count;
    }
  }

  static const char kFooter[] = "TRUEVISION-XFILE.";
  if (f.size >= 18 + 26) {
    const size_t footer = f.size - 26;
    bool tagged = true;
    for (size_t i = 0; i < sizeof kFooter; ++i) tagged = tagged && f.u8(footer + 8 + i) == uint8_t(kFooter[i]);
    const uint64_t extension = tagged ? f.le32(footer) : 0;
    if (extension != 0) {
      if (extension + 495 > footer) return false;
      const uint64_t stamp = f.le32(static_cast<size_t>(extension) + 486);
      if (stamp != 0 && stamp < footer) {
        const uint64_t stamp_bytes = 2 + uint64_t{f.u8(static_cast<size_t>(stamp))} *
                                             f.u8(static_cast<size_t>(stamp) + 1) * pixel_bytes;
        if (stamp + stamp_bytes > footer) return false;
        // FreeImage allocates a 15-bit stamp as an 8-bit bitmap (its
        // allocator's fallback for depths it lacks) and copies 15-bit rows
        // into it.
        if (depth == 15 && stamp_bytes > 2) return false;
      }
    }
  }
  return true;
}

// PSD and PSB: a 26-byte header, then four sections each led by its length
// (colour mode data, image resources, layers and masks), then the merged
// image: a compression word and the channels' rows, raw or run-length with a
// table of row lengths first. Every length must stay inside the file, every
// image resource inside its section, and a thumbnail resource must describe
// a picture its own bytes hold (the decoder copies the rows it declares).
bool psd_thumbnail_ok(const Bytes &f, size_t at, uint64_t bytes) {
  if (bytes < 28) return false;
  const uint32_t format = f.be32(at), width = f.be32(at + 4), height = f.be32(at + 8);
  const uint32_t row_bytes = f.be32(at + 12), compressed = f.be32(at + 20);
  const uint32_t bits = f.be16(at + 24), planes = f.be16(at + 26);
  if (format == 1) {  // a JPEG stream
    // FreeImage counts the thumbnail's header twice and goes on reading
    // resources 28 bytes before its end, four bytes at a time: a "8BIM" word
    // there would start a resource inside the JPEG data.
    const uint64_t padded = (bytes + 1) & ~uint64_t{1};
    for (uint64_t k = padded - 28; k + 4 <= padded; k += 4)
      if (f.be32(at + k) == 0x3842494d) return false;
    return compressed <= bytes - 28;
  }
  return format == 0 && bits == 24 && planes == 1 && width > 0 && height > 0 &&
         row_bytes == (uint64_t{width} * 24 + 31) / 32 * 4 && uint64_t{row_bytes} * height <= bytes - 28;
}

bool psd_resources_ok(const Bytes &f, size_t at, uint64_t length) {
  const uint64_t end = at + length;
  while (at < end) {
    // Type, id, a Pascal name padded to an even length, a size and the data
    // padded to an even length.
    if (end - at < 7) return false;
    // FreeImage takes only "8BIM" resources; past anything else it steps
    // on four bytes at a time and reads whatever "8BIM" it comes across.
    if (f.be32(at) != 0x3842494d) return false;
    const uint32_t id = f.be16(at + 4);
    const uint64_t name = (1 + uint64_t{f.u8(at + 6)} + 1) & ~uint64_t{1};
    if (end - at < 6 + name + 4) return false;
    const uint64_t data = at + 6 + name + 4, bytes = f.be32(static_cast<size_t>(data - 4));
    const uint64_t padded = (bytes + 1) & ~uint64_t{1};
    if (padded > end - data) return false;
    if ((id == 1033 || id == 1036) && !psd_thumbnail_ok(f, static_cast<size_t>(data), bytes)) return false;
    // Resources FreeImage reads as fixed records, whatever their stated
    // size: it goes on from the record's end, so another size makes it read
    // the rest of the data as further resources.
    uint64_t record = 0;
    switch (id) {
      case 1000: record = 10; break;  // resolution, version 2
      case 1005: record = 16; break;  // resolution
      case 1007: record = 14; break;  // display
      case 1034: record = 2; break;   // copyright flag
      case 1037: record = 4; break;   // global angle
      case 1046: record = 2; break;   // indexed colour count
      case 1047: record = 2; break;   // transparency index
      default: break;
    }
    if (record != 0 && padded != record) return false;
    // Exif data 1 and 3: FreeImage's Exif reader compares the header
    // before it looks at the size, and follows the directories.
    // FreeImage holds these with the pad byte of an odd size, and its readers
    // take that byte as part of the data.
    if ((id == 1058 || id == 1059) && !exif_ok(f.data + data, padded)) return false;
    if (id == 1028 && !iptc_ok(f.data + data, padded)) return false;
    at = static_cast<size_t>(data + padded);
  }
  return true;
}

bool psd_ok(const Bytes &f) {
  if (f.size < 26) return false;
  const uint32_t version = f.be16(4), channels = f.be16(12);
  const uint64_t height = f.be32(14), width = f.be32(18);
  const uint32_t depth = f.be16(22), mode = f.be16(24);
  const uint64_t largest = version == 1 ? 30000 : 300000;
  if (version != 1 && version != 2) return false;
  if (channels < 1 || channels > 56 || width < 1 || height < 1 || width > largest || height > largest) return false;
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32) return false;
  if (mode != 0 && mode != 1 && mode != 2 && mode != 3 && mode != 4 && mode != 7 && mode != 8 && mode != 9)
    return false;

  uint64_t at = 26;
  if (!f.holds(at, 4) || !f.holds(at + 4, f.be32(at))) return false;  // colour mode data
  at += 4 + f.be32(at);
  if (!f.holds(at, 4)) return false;  // image resources
  const uint64_t resources = f.be32(static_cast<size_t>(at));
  if (!f.holds(at + 4, resources) || !psd_resources_ok(f, static_cast<size_t>(at + 4), resources)) return false;
  at += 4 + resources;
  const uint64_t size_bytes = version == 1 ? 4 : 8;  // layers and masks
  if (!f.holds(at, size_bytes)) return false;
  const uint64_t layers = version == 1 ? f.be32(static_cast<size_t>(at)) : f.be64(static_cast<size_t>(at));
  if (!f.holds(at + size_bytes, layers)) return false;
  at += size_bytes + layers;

  if (!f.holds(at, 2)) return false;
  const uint32_t compression = f.be16(static_cast<size_t>(at));
  at += 2;
  const uint64_t row_bytes = depth == 1 ? (width + 7) / 8 : width * (depth / 8), rows = height * channels;
  if (compression == 0) return f.holds(at, rows * row_bytes);
  if (compression != 1) return false;
  const uint64_t entry = version == 1 ? 2 : 4;
  if (!f.holds(at, rows * entry)) return false;
  uint64_t packed = 0;
  for (uint64_t r = 0; r < rows; ++r)
    packed += entry == 2 ? f.be16(static_cast<size_t>(at + r * entry)) : f.be32(static_cast<size_t>(at + r * entry));
  if (!f.holds(at + rows * entry, packed)) return false;
  // Each row's PackBits packets must end with its stated length and fill no
  // more than a row: the decoder's count of bytes left wraps below zero when
  // a packet reaches past the length, and it reads on past the row's data.
  uint64_t data = at + rows * entry;
  for (uint64_t r = 0; r < rows; ++r) {
    const uint64_t length =
        entry == 2 ? f.be16(static_cast<size_t>(at + r * entry)) : f.be32(static_cast<size_t>(at + r * entry));
    uint64_t in = data, out = 0;
    const uint64_t end = data + length;
    while (in < end) {
      const uint32_t n = f.u8(static_cast<size_t>(in++));
      if (n == 128) continue;
      const uint64_t count = n < 128 ? n + 1 : 257 - n, bytes = n < 128 ? count : 1;
      if (bytes > end - in || out + count > row_bytes) return false;
      in += bytes;
      out += count;
    }
    data = end;
  }
  return true;
}

// ICO: a 6-byte header, 16-byte directory entries, then the images; the
// decoder reads the first. Each is a PNG stream or a bitmap: a 40-byte info
// header, a palette for 8 bits or fewer and the colour rows (the mask rows
// follow), all inside the file.
bool ico_ok(const Bytes &f) {
  if (f.size < 6 || f.le16(0) != 0 || f.le16(2) != 1) return false;
  const uint64_t count = f.le16(4);
  if (count == 0 || !f.holds(6, count * 16)) return false;
  const uint64_t bytes = f.le32(6 + 8), at = f.le32(6 + 12);
  if (!f.holds(at, bytes) || bytes < 8) return false;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  bool png = true;
  for (size_t i = 0; i < 8; ++i) png = png && f.u8(static_cast<size_t>(at) + i) == kPng[i];
  if (png) return true;
  const size_t h = static_cast<size_t>(at);
  if (bytes < 40 || f.le32(h) != 40) return false;
  const int32_t width = static_cast<int32_t>(f.le32(h + 4)), height2 = static_cast<int32_t>(f.le32(h + 8));
  const uint32_t bits = f.le16(h + 14), compression = f.le32(h + 16);
  if (width < 1 || width > 256 || height2 < 2 || height2 > 512 || compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const uint64_t palette = bits <= 8 ? (uint64_t{1} << bits) * 4 : 0;
  const uint64_t row = (uint64_t(width) * bits + 31) / 32 * 4;
  return f.holds(at, 40 + palette + row * uint64_t(height2 / 2));
}

// WBMP: a type (a multi-byte integer, 0 for the one defined type), a fixed
// header byte whose top bit announces extension headers, the width and the
// height as multi-byte integers, then one bit a pixel, rows padded to bytes.
// The decoder loops for ever when the file ends inside the extension headers.
bool wbmp_integer(const Bytes &f, size_t &at, uint64_t &value) {
  value = 0;
  for (int i = 0; i < 5; ++i) {  // 35 bits cover any 32-bit value
    if (!f.holds(at, 1)) return false;
    const uint32_t b = f.u8(at++);
    value = value << 7 | (b & 0x7f);
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

bool wbmp_ok(const Bytes &f) {
  size_t at = 0;
  uint64_t type = 0, width = 0, height = 0;
  if (!wbmp_integer(f, at, type) || type != 0 || !f.holds(at, 1)) return false;
  bool more = (f.u8(at++) & 0x80) != 0;
  while (more) {
    // Each extension header: a byte whose top bit says another follows; type
    // 00 carries a multi-byte bit field, type 11 a parameter and a value of
    // the sizes its low bits give.
    if (!f.holds(at, 1)) return false;
    const uint32_t b = f.u8(at++);
    more = (b & 0x80) != 0;
    if ((b & 0x60) == 0x00) {
      uint64_t field = 0;
      if (!wbmp_integer(f, at, field)) return false;
    } else if ((b & 0x60) == 0x60) {
      const size_t skip = ((b & 0x70) >> 4) + (b & 0x0f);
      if (!f.holds(at, skip)) return false;
      at += skip;
    }
  }
  // The decoder keeps 16 bits of each size.
  if (!wbmp_integer(f, at, width) || !wbmp_integer(f, at, height)) return false;
  if (width == 0 || height == 0 || width > 0xffff || height > 0xffff) return false;
  return f.holds(at, (width + 7) / 8 * height);
}

// PCX: a 128-byte header (window corners, bits a plane, planes, bytes a plane
// line) and run-length or raw rows. A plane line shorter than the window's
// width makes the decoder read past its line buffer; the rows must be in the
// file (a run of at most 63 bytes takes two).
bool pcx_ok(const Bytes &f) {
  if (f.size < 128) return false;
  const uint32_t encoding = f.u8(2), bits = f.u8(3);
  const uint32_t left = f.le16(4), top = f.le16(6), right = f.le16(8), bottom = f.le16(10);
  const uint32_t planes = f.u8(65), line = f.le16(66);
  if (left >= right || top >= bottom || encoding > 1) return false;
  if (!((planes == 1 && (bits == 1 || bits == 8)) || (planes == 4 && bits == 1) || (planes == 3 && bits == 8)))
    return false;
  const uint64_t width = right - left + 1, height = bottom - top + 1;
  if (line == 0 || uint64_t{line} * 8 < width * bits) return false;
  const uint64_t data = height * line * planes;
  return encoding == 0 ? f.holds(128, data) : f.holds(128, (data + 62) / 63 * 2);
}

// DDS: "DDS ", a 124-byte surface description with a 32-byte pixel format,
// then the top level: uncompressed rows (their pitch given or implied) or
// DXT1/3/5 blocks of 4 x 4 pixels. Sizes beyond 31 bits make the decoder ask
// for a negative array, which throws.
bool dds_ok(const Bytes &f) {
  if (f.size < 128) return false;
  const uint32_t flags = f.le32(8), height = f.le32(12), width = f.le32(16), pitch = f.le32(20);
  const uint32_t format_flags = f.le32(80), fourcc = f.le32(84), bits = f.le32(88);
  if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return false;
  constexpr uint32_t kPitch = 0x8, kFourCC = 0x4, kRgb = 0x40;
  if (format_flags & kRgb) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    const uint64_t line = (uint64_t{width} * bits + 7) / 8;
    const uint64_t row = flags & kPitch ? pitch : line;
    return row >= line && f.holds(128, (uint64_t{height} - 1) * row + line);
  }
  if (!(format_flags & kFourCC)) return false;
  const uint64_t blocks = ((uint64_t{width} + 3) / 4) * ((uint64_t{height} + 3) / 4);
  switch (fourcc) {
    case 0x31545844: return f.holds(128, blocks * 8);   // "DXT1"
    case 0x33545844:                                     // "DXT3"
    case 0x35545844: return f.holds(128, blocks * 16);  // "DXT5"
    default: return false;
  }
}

}  // namespace

FormatUse format_use(FREE_IMAGE_FORMAT format) {
  switch (format) {
    // The PICT decoder loops forever at the end of its input.
    case FIF_PICT: return FormatUse::refuse;
    // jxrlib's container parser asserts (aborts the host) on damaged
    // directory entries, and no valid JPEG XR file can be made to test a
    // check with: Debian's encoder fails and the container is a TIFF-like
    // directory of many optional entries.
    case FIF_JXR: return FormatUse::refuse;
    // FreeImage's TIFF reader sizes its line buffers from its own reading of
    // the directory and libtiff's strip sizes from libtiff's, per colour
    // layout; damaged directories overrun them. A check would have to
    // re-read all of TIFF (strips, tiles, sub-sampling, bit depths).
    case FIF_TIFF: return FormatUse::refuse;
    // Neither build of FreeImage this project tests against decodes G3 fax
    // (Debian leaves the decoder out), so no check could be tried on it.
    case FIF_FAXG3: return FormatUse::refuse;
    // OpenEXR allocates and walks what a damaged header declares (attribute
    // sizes, the data window, the line offset table) before it reads the
    // data; a check would have to re-read its whole header format. Float
    // pictures do not convert to a texture's pixels either.
    case FIF_EXR: return FormatUse::refuse;
    // OpenJPEG allocates for the whole picture and its tiles from the
    // codestream's size segment before FreeImage sees a size, and damaged
    // codestreams within any bound on that segment still make it ask for
    // gigabytes from a few hundred bytes.
    case FIF_J2K:
    case FIF_JP2: return FormatUse::refuse;
    case FIF_CUT:
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW:
    case FIF_PFM:
    case FIF_HDR:
    case FIF_RAS:
    case FIF_SGI:
    case FIF_LBM:
    case FIF_XBM:
    case FIF_XPM:
    case FIF_GIF:
    case FIF_JPEG:
    case FIF_PNG:
    case FIF_MNG:
    case FIF_JNG:
    case FIF_TARGA:
    case FIF_PSD:
    case FIF_ICO:
    case FIF_WBMP:
    case FIF_PCX:
    case FIF_DDS: return FormatUse::check;
    default: return FormatUse::load;
  }
}

bool check_image_bytes(FREE_IMAGE_FORMAT format, const uint8_t *data, size_t size) {
  if (data == nullptr || size == 0) return false;
  const Bytes f{data, size};
  switch (format_use(format)) {
    case FormatUse::refuse: return false;
    case FormatUse::load: return true;
    case FormatUse::check: break;
  }
  switch (format) {
    case FIF_TARGA: return tga_ok(f);
    case FIF_PSD: return psd_ok(f);
    case FIF_ICO: return ico_ok(f);
    case FIF_WBMP: return wbmp_ok(f);
    case FIF_PCX: return pcx_ok(f);
    case FIF_DDS: return dds_ok(f);
    case FIF_CUT: return cut_ok(data, size);
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW: return pnm_ok(data, size);
    case FIF_PFM: return pfm_ok(data, size);
    case FIF_HDR: return hdr_ok(data, size);
    case FIF_RAS: return ras_ok(data, size);
    case FIF_SGI: return sgi_ok(data, size);
    case FIF_LBM: return iff_ok(data, size);
    case FIF_XBM: return xbm_ok(data, size);
    case FIF_XPM: return xpm_ok(data, size);
    case FIF_GIF: return gif_ok(data, size);
    case FIF_JPEG: return jpeg_ok(data, size);
    case FIF_PNG: return png_ok(data, size);
    case FIF_MNG:
    case FIF_JNG: return mng_ok(data, size);
    default: return true;
  }
}

}  // namespace ofx::texture
