// TIFF files built here byte by byte: strips and tiles, each compression
// (none, PackBits, LZW, deflate) with and without the horizontal predictor,
// every grey and palette depth, RGB and RGBA, both byte orders. The encoders
// below follow the format's description, and the expected pixels come from
// its rules (greys scaled from 0..2^bits - 1 to 0..255, MinIsWhite inverted,
// palette entries' top 8 bits), never from a decoder. Damaged directories
// and streams are refused on their bytes, every cut of a valid file is
// refused or loads whole, and what the decoder gets holds none of the
// file's metadata.
#include <FreeImage.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "texture/formats/table.h"
#include "texture_images.h"
#include "texture_support.h"

using fxtest::GLTest;
using texture_test::ImageDir;

namespace {

using File = std::vector<uint8_t>;

// --- encoders, from the format's description

File pack_bits(const File &in) {
  File out;
  for (size_t at = 0; at < in.size();) {
    size_t run = 1;
    while (at + run < in.size() && run < 128 && in[at + run] == in[at]) ++run;
    if (run >= 2) {
      out.push_back(uint8_t(1 - int(run)));
      out.push_back(in[at]);
      at += run;
      continue;
    }
    size_t n = 0;  // literals up to the next run of two
    while (at + n < in.size() && n < 128 && !(at + n + 1 < in.size() && in[at + n] == in[at + n + 1])) ++n;
    if (n == 0) n = 1;
    out.push_back(uint8_t(n - 1));
    out.insert(out.end(), in.begin() + long(at), in.begin() + long(at + n));
    at += n;
  }
  return out;
}

// TIFF's LZW: a clear code first, codes widened when the next free entry
// reaches the current width's limit, a clear before the table fills.
File lzw(const File &in) {
  File out;
  uint32_t acc = 0, have = 0, width = 9, next = 258;
  auto emit = [&](uint32_t code) {
    acc = acc << width | code;
    have += width;
    while (have >= 8) out.push_back(uint8_t(acc >> (have -= 8)));
  };
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
  auto entry_made = [&]() {
    if (++next == 4094) {
      emit(256);
      table.clear();
      next = 258, width = 9;
    } else if (next > (1u << width) - 1) {
      ++width;
    }
  };
  emit(256);
  uint32_t w = in.empty() ? 0 : in[0];
  for (size_t i = 1; i < in.size(); ++i) {
    const auto found = table.find({w, in[i]});
    if (found != table.end()) {
      w = found->second;
      continue;
    }
    emit(w);
    table[{w, in[i]}] = next;
    entry_made();
    w = in[i];
  }
  emit(w);
  entry_made();
  emit(257);
  if (have > 0) out.push_back(uint8_t(acc << (8 - have)));
  return out;
}

File deflate(const File &in) {
  File out(compressBound(uLong(in.size())));
  uLongf n = uLongf(out.size());
  compress(out.data(), &n, in.data(), uLong(in.size()));
  out.resize(n);
  return out;
}

// --- the writer

enum Compression : uint32_t { kNone = 1, kLzw = 5, kDeflate = 8, kPackBits = 32773, kOldDeflate = 32946 };
enum Photometric : uint32_t { kMinIsWhite = 0, kMinIsBlack = 1, kRgb = 2, kPalette = 3 };

// A picture's samples: `samples` values of `bits` bits per pixel, top row
// first; a palette's 16-bit entries, all reds, then greens, then blues.
struct Samples {
  uint32_t width, height, bits, samples, photometric;
  std::vector<uint32_t> values;
  std::vector<uint16_t> palette;
  uint32_t at(uint32_t x, uint32_t y, uint32_t s) const { return values[(size_t(y) * width + x) * samples + s]; }
};

Samples picture(uint32_t width, uint32_t height, uint32_t photometric, uint32_t bits, uint32_t samples,
                bool flat = false) {
  Samples p{width, height, bits, samples, photometric, {}, {}};
  const uint32_t top = (1u << bits) - 1;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (uint32_t s = 0; s < samples; ++s) p.values.push_back((x * 7 + y * 13 + s * 5 + x * y) % (top + 1));
  if (flat)  // runs of one colour: LZW codes for strings still being made
    for (uint32_t &v : p.values) v = v < top / 2 ? 0 : top;
  if (photometric == kPalette)
    for (uint32_t c = 0; c < 3; ++c)
      for (uint32_t i = 0; i <= top; ++i) p.palette.push_back(uint16_t((i * 37 + c * 91 + 11) << 8 | (i * 5 + 3)));
  return p;
}

// What the texture shows of pixel (x, y), by the format's rules.
struct Rgb {
  uint8_t r, g, b;
};
Rgb expected(const Samples &p, uint32_t x, uint32_t y) {
  if (p.photometric == kRgb) return {uint8_t(p.at(x, y, 0)), uint8_t(p.at(x, y, 1)), uint8_t(p.at(x, y, 2))};
  const uint32_t v = p.at(x, y, 0), entries = 1u << p.bits;
  if (p.photometric == kPalette)
    return {uint8_t(p.palette[v] >> 8), uint8_t(p.palette[entries + v] >> 8), uint8_t(p.palette[2 * entries + v] >> 8)};
  uint8_t g = uint8_t(v * 255 / (entries - 1));
  if (p.photometric == kMinIsWhite) g = uint8_t(255 - g);
  return {g, g, g};
}

struct Layout {
  uint32_t compression = kNone, predictor = 1;
  uint32_t rows_per_strip = 0;      // 0: the whole picture in one strip
  uint32_t tile_w = 0, tile_h = 0;  // tiles when set
  bool big_endian = false;
  std::vector<std::pair<uint32_t, File>> extra;  // further fields: tag, the raw 12-byte entry's last 10 bytes
  bool second_directory = false;
  bool directory_last = false;
  bool planar = false;  // each sample in pieces of its own
};

class Writer {
 public:
  explicit Writer(bool big) : big_(big) {}
  void u16(File &b, uint32_t v) const {
    if (big_) b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
    else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
  }
  void u32(File &b, uint32_t v) const {
    if (big_) u16(b, v >> 16), u16(b, v & 0xffff);
    else u16(b, v & 0xffff), u16(b, v >> 16);
  }
  void set16(File &b, size_t at, uint32_t v) const {
    File t;
    u16(t, v);
    std::memcpy(b.data() + at, t.data(), 2);
  }
  void set32(File &b, size_t at, uint32_t v) const {
    File t;
    u32(t, v);
    std::memcpy(b.data() + at, t.data(), 4);
  }

 private:
  bool big_;
};

// The bytes of one piece (a strip, or a tile padded to its full size) of
// rows `w` samples-pixels wide, packed most significant bit first.
File piece_rows(const Samples &p, uint32_t left, uint32_t top, uint32_t w, uint32_t h, uint32_t predictor,
                int plane = -1) {
  const uint32_t first = plane < 0 ? 0 : uint32_t(plane), n = plane < 0 ? p.samples : 1;
  File out;
  for (uint32_t y = top; y < top + h; ++y) {
    File row;
    uint32_t acc = 0, have = 0;
    for (uint32_t x = left; x < left + w; ++x)
      for (uint32_t s = first; s < first + n; ++s) {
        const uint32_t v = x < p.width && y < p.height ? p.at(x, y, s) : 0;
        acc = acc << p.bits | v;
        have += p.bits;
        while (have >= 8) row.push_back(uint8_t(acc >> (have -= 8)));
      }
    if (have > 0) row.push_back(uint8_t(acc << (8 - have)));
    if (predictor == 2)  // each sample as its difference from the pixel before
      for (size_t i = row.size(); i-- > n;) row[i] = uint8_t(row[i] - row[i - n]);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

File compressed(const File &raw, uint32_t compression) {
  switch (compression) {
    case kPackBits: return pack_bits(raw);
    case kLzw: return lzw(raw);
    case kDeflate:
    case kOldDeflate: return deflate(raw);
    default: return raw;
  }
}

// A TIFF file: header, then the directory (fields in ascending order), the
// field values that do not fit an entry and the pieces, or those first and
// the directory last; and, if asked, a second directory that cannot load.
File tiff(const Samples &p, const Layout &l) {
  const Writer wr(l.big_endian);
  const bool tiled = l.tile_w != 0;
  const uint32_t pw = tiled ? l.tile_w : p.width;
  const uint32_t ph = tiled ? l.tile_h : l.rows_per_strip != 0 ? l.rows_per_strip : p.height;
  std::vector<File> pieces;
  for (int plane = l.planar ? 0 : -1; plane < (l.planar ? int(p.samples) : 0); ++plane)
    for (uint32_t top = 0; top < p.height; top += ph)
      for (uint32_t left = 0; left < p.width; left += pw) {
        const uint32_t rows = tiled ? ph : std::min(ph, p.height - top);
        pieces.push_back(compressed(piece_rows(p, left, top, pw, rows, l.predictor, plane), l.compression));
      }
  // Fields: tag, type, values; the pieces' offsets are set once the
  // directory's place is known.
  const std::vector<uint32_t> none(pieces.size());
  std::vector<uint32_t> counts;
  for (const File &piece : pieces) counts.push_back(uint32_t(piece.size()));
  std::vector<std::pair<uint32_t, std::pair<uint32_t, std::vector<uint32_t>>>> fields = {
      {256, {4, {p.width}}},       {257, {4, {p.height}}},      {258, {3, std::vector<uint32_t>(p.samples, p.bits)}},
      {259, {3, {l.compression}}}, {262, {3, {p.photometric}}}, {277, {3, {p.samples}}},
  };
  const uint32_t offsets_tag = tiled ? 324 : 273;
  if (tiled) {
    fields.push_back({322, {3, {l.tile_w}}});
    fields.push_back({323, {3, {l.tile_h}}});
    fields.push_back({324, {4, none}});
    fields.push_back({325, {4, counts}});
  } else {
    fields.push_back({273, {4, none}});
    fields.push_back({278, {4, {ph}}});
    fields.push_back({279, {4, counts}});
  }
  if (l.predictor != 1) fields.push_back({317, {3, {l.predictor}}});
  if (l.planar) fields.push_back({284, {3, {2}}});
  if (p.photometric == kPalette) fields.push_back({320, {3, {p.palette.begin(), p.palette.end()}}});
  if (p.samples > 3 || (p.samples == 2 && p.photometric != kRgb)) fields.push_back({338, {3, {2}}});
  std::sort(fields.begin(), fields.end());

  const uint32_t directory_size = uint32_t(2 + 12 * (fields.size() + l.extra.size()) + 4);
  const auto size_of = [](uint32_t type, size_t count) { return count * (type == 3 ? 2 : 4); };
  // The data: the values that do not fit their entries, then the pieces.
  uint32_t at = l.directory_last ? 8 : 8 + directory_size;
  std::vector<uint32_t> value_at;
  for (const auto &f : fields) {
    value_at.push_back(at);
    const size_t size = size_of(f.second.first, f.second.second.size());
    if (size > 4) at += uint32_t(size + size % 4);
  }
  for (auto &f : fields)
    if (f.first == offsets_tag)
      for (size_t i = 0; i < pieces.size(); at += uint32_t(pieces[i].size()), ++i) f.second.second[i] = at;
  File data;
  for (const auto &f : fields) {
    const auto &[type, values] = f.second;
    const size_t size = size_of(type, values.size());
    if (size <= 4) continue;
    for (uint32_t v : values) type == 3 ? wr.u16(data, v) : wr.u32(data, v);
    data.resize(data.size() + size % 4, 0);
  }
  for (const File &piece : pieces) data.insert(data.end(), piece.begin(), piece.end());

  // The directory, with the extra fields among the others by tag.
  std::vector<std::pair<uint32_t, File>> entries;
  for (size_t i = 0; i < fields.size(); ++i) {
    const auto &[type, values] = fields[i].second;
    File e;
    wr.u16(e, type);
    wr.u32(e, uint32_t(values.size()));
    if (size_of(type, values.size()) > 4) {
      wr.u32(e, value_at[i]);
    } else {
      for (uint32_t v : values) type == 3 ? wr.u16(e, v) : wr.u32(e, v);
      e.resize(10, 0);
    }
    entries.push_back({fields[i].first, e});
  }
  entries.insert(entries.end(), l.extra.begin(), l.extra.end());
  std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &c) { return a.first < c.first; });
  File directory;
  wr.u16(directory, uint32_t(entries.size()));
  for (const auto &[tag, e] : entries) {
    wr.u16(directory, tag);
    directory.insert(directory.end(), e.begin(), e.end());
  }

  File b = l.big_endian ? File{'M', 'M', 0, 42} : File{'I', 'I', 42, 0};
  const uint32_t directory_at = l.directory_last ? uint32_t(8 + data.size()) : 8;
  wr.u32(b, directory_at);
  if (l.directory_last) b.insert(b.end(), data.begin(), data.end());
  b.insert(b.end(), directory.begin(), directory.end());
  // The next directory's offset ends the entries; a second one goes last.
  wr.u32(b, l.second_directory ? uint32_t(8 + data.size() + directory_size) : 0);
  if (!l.directory_last) b.insert(b.end(), data.begin(), data.end());
  if (l.second_directory) {
    wr.u16(b, 1);
    wr.u16(b, 256);
    wr.u16(b, 4);
    wr.u32(b, 1);
    wr.u32(b, 0x7fffffff);  // a width nobody can hold
    wr.u32(b, 0);
  }
  return b;
}

// An extra field's entry: type, count, value or offset.
std::pair<uint32_t, File> extra(uint32_t tag, uint32_t type, uint32_t count, uint32_t value, bool big = false) {
  const Writer wr(big);
  File e;
  wr.u16(e, type);
  wr.u32(e, count);
  wr.u32(e, value);
  return {tag, e};
}

bool plans(const File &file, ofx::texture::Plan &plan) {
  return ofx::texture::plan_image(ofx::texture::ImageFormat::tiff, ofx::texture::Bytes{file.data(), file.size()}, plan);
}
bool plans(const File &file) {
  ofx::texture::Plan plan;
  return plans(file, plan);
}

struct Valid {
  const char *name;
  Samples picture;
  Layout layout;
};

std::vector<Valid> valid_files() {
  Layout strips3;
  strips3.rows_per_strip = 3;
  auto with = [](uint32_t compression, uint32_t predictor = 1, uint32_t rows = 0) {
    Layout l;
    l.compression = compression, l.predictor = predictor, l.rows_per_strip = rows;
    return l;
  };
  auto tiles = [](uint32_t compression, uint32_t w, uint32_t h, uint32_t predictor = 1) {
    Layout l;
    l.compression = compression, l.tile_w = w, l.tile_h = h, l.predictor = predictor;
    return l;
  };
  Layout planes = with(kLzw, 2, 3), plane_tiles = tiles(kPackBits, 16, 16);
  planes.planar = plane_tiles.planar = true;
  Layout big = with(kLzw, 2, 4);
  big.big_endian = true;
  big.directory_last = true;
  Layout metadata = with(kNone);
  metadata.extra = {extra(34665, 4, 1, 0x7ffffff0),     // an Exif directory past the end
                    extra(34675, 7, 5000, 0x7ffffff0),  // an ICC profile past the end
                    extra(274, 3, 1, 3)};               // rotated: shown as stored, as FreeImage does
  metadata.second_directory = true;
  return {
      {"rgb, one strip, none", picture(9, 7, kRgb, 8, 3), with(kNone)},
      {"rgb, strips of 3, none", picture(9, 7, kRgb, 8, 3), strips3},
      {"rgba, packbits", picture(9, 7, kRgb, 8, 4), with(kPackBits, 1, 2)},
      {"rgb, lzw", picture(9, 7, kRgb, 8, 3), with(kLzw, 1, 3)},
      {"rgb, lzw past a full table", picture(64, 32, kRgb, 8, 3), with(kLzw)},
      {"rgb, lzw, predictor", picture(9, 7, kRgb, 8, 3), with(kLzw, 2)},
      {"rgb runs, lzw", picture(40, 9, kRgb, 8, 3, true), with(kLzw)},
      {"rgba, deflate, predictor", picture(9, 7, kRgb, 8, 4), with(kDeflate, 2, 5)},
      {"rgb, old deflate code", picture(9, 7, kRgb, 8, 3), with(kOldDeflate)},
      {"rgb, big-endian, lzw, predictor", picture(9, 7, kRgb, 8, 3), big},
      {"rgba in planes, lzw, predictor", picture(9, 7, kRgb, 8, 4), planes},
      {"rgb in planes of tiles, packbits", picture(20, 18, kRgb, 8, 3), plane_tiles},
      {"grey and alpha in planes", picture(11, 6, kMinIsBlack, 8, 2), planes},
      {"grey 1-bit", picture(13, 5, kMinIsBlack, 1, 1), with(kNone)},
      {"grey 1-bit, min is white, packbits", picture(13, 5, kMinIsWhite, 1, 1), with(kPackBits, 1, 2)},
      {"grey 2-bit, lzw", picture(11, 6, kMinIsBlack, 2, 1), with(kLzw)},
      {"grey 4-bit, deflate", picture(16, 8, kMinIsBlack, 4, 1), with(kDeflate, 1, 3)},
      {"grey 8-bit, min is white, lzw, predictor", picture(11, 6, kMinIsWhite, 8, 1), with(kLzw, 2)},
      {"grey and alpha", picture(11, 6, kMinIsBlack, 8, 2), with(kPackBits)},
      {"palette 1-bit", picture(13, 5, kPalette, 1, 1), with(kNone)},
      {"palette 2-bit, packbits", picture(13, 5, kPalette, 2, 1), with(kPackBits)},
      {"palette 4-bit, lzw", picture(13, 5, kPalette, 4, 1), with(kLzw, 1, 2)},
      {"palette 8-bit, deflate", picture(16, 16, kPalette, 8, 1), with(kDeflate)},
      {"rgb tiles 16 x 16, lzw, edges cut", picture(20, 18, kRgb, 8, 3), tiles(kLzw, 16, 16)},
      {"rgb tiles, deflate, predictor", picture(33, 17, kRgb, 8, 3), tiles(kDeflate, 16, 16, 2)},
      {"rgba tiles 32 x 16, lzw, predictor", picture(64, 32, kRgb, 8, 4), tiles(kLzw, 32, 16, 2)},
      {"palette 4-bit tiles, none", picture(20, 18, kPalette, 4, 1), tiles(kNone, 16, 16)},
      {"grey 1-bit tiles, packbits", picture(20, 18, kMinIsBlack, 1, 1), tiles(kPackBits, 16, 16)},
      {"metadata and a second directory dropped", picture(9, 7, kRgb, 8, 3), metadata},
  };
}

std::string write(const ImageDir &dir, const std::string &name, const File &bytes) {
  const std::string path = dir.path(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// The texture holds the picture top row first, each row from its right edge
// to its left (the 180-degree turn), black keyed out.
int wrong_texels(ofx_handle t, const Samples &p) {
  int wrong = 0;
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x) {
      const Rgb c = expected(p, p.width - 1 - x, y);
      const uint8_t *q = texture_test::record(t).pixels + (size_t(y) * p.width + x) * 4;
      const uint8_t alpha = (c.r | c.g | c.b) == 0 ? 0 : 255;
      wrong += q[0] != c.r || q[1] != c.g || q[2] != c.b || q[3] != alpha;
    }
  return wrong;
}

}  // namespace

TEST(ImageTiff, ValidFilesPlanTheirSize) {
  for (const Valid &v : valid_files()) {
    const File file = tiff(v.picture, v.layout);
    ofx::texture::Plan plan;
    ASSERT_TRUE(plans(file, plan)) << v.name;
    EXPECT_EQ(plan.width, v.picture.width) << v.name;
    EXPECT_EQ(plan.height, v.picture.height) << v.name;
    // The decoder gets the rows alone: nothing of the file's metadata.
    EXPECT_TRUE(plan.rewritten) << v.name;
    EXPECT_EQ(plan.bytes.size(), 140 + size_t(v.picture.width) * v.picture.height * 3) << v.name;
  }
}

TEST(ImageTiff, DamagedAndUnsupportedFilesAreRefused) {
  const Samples rgb = picture(9, 7, kRgb, 8, 3);
  Layout lzw3;
  lzw3.compression = kLzw, lzw3.rows_per_strip = 3;
  const File good = tiff(rgb, lzw3);
  ASSERT_TRUE(plans(good));
  const Writer le(false);
  // The directory's entries, to damage one field.
  const uint32_t dir = good[4] | good[5] << 8 | good[6] << 16 | uint32_t(good[7]) << 24;
  const uint32_t entries = good[dir] | good[dir + 1] << 8;
  auto entry_of = [&](uint32_t tag) {
    for (uint32_t i = 0; i < entries; ++i) {
      const size_t at = dir + 2 + 12 * i;
      if (uint32_t(good[at] | good[at + 1] << 8) == tag) return at;
    }
    ADD_FAILURE() << "no field " << tag;
    return size_t(0);
  };
  auto with_field = [&](uint32_t tag, uint32_t value) {
    File f = good;
    le.set32(f, entry_of(tag) + 8, value);
    return f;
  };
  auto with_count = [&](uint32_t tag, uint32_t count) {
    File f = good;
    le.set32(f, entry_of(tag) + 4, count);
    return f;
  };
  auto with_layout = [&](Samples p, auto change) {
    Layout l;
    change(l);
    return tiff(p, l);
  };
  // Another compression's number on deflate data, which a reader that
  // took any number as deflate would load.
  auto deflated = [&](uint32_t compression) {
    Layout l;
    l.compression = kDeflate;
    File f = tiff(rgb, l);
    ofx::texture::Plan plan;
    EXPECT_TRUE(plans(f, plan));
    const uint32_t d = f[4] | f[5] << 8;
    for (uint32_t i = 0; i < uint32_t(f[d] | f[d + 1] << 8); ++i)
      if ((f[d + 2 + 12 * i] | f[d + 3 + 12 * i] << 8) == 259) le.set16(f, d + 2 + 12 * i + 8, compression);
    return f;
  };
  File bigtiff = good;
  bigtiff[2] = 43;
  File duplicate = good;  // the width's field renamed as the height's: two heights
  le.set16(duplicate, entry_of(256), 257);
  File strips_offsets = good;
  {
    const uint32_t at = good[entry_of(273) + 8] | good[entry_of(273) + 9] << 8;
    le.set32(strips_offsets, at, uint32_t(good.size()));
  }
  File lzw_cut = good;  // the first strip's stream ends early
  {
    const uint32_t at = good[entry_of(279) + 8] | good[entry_of(279) + 9] << 8;
    le.set32(lzw_cut, at, 5);
  }
  File lzw_garbage = good;  // a code beyond the table
  lzw_garbage[8] = 0x80, lzw_garbage[9] = 0x7f, lzw_garbage[10] = 0xff, lzw_garbage[11] = 0xff;
  const std::vector<std::pair<const char *, File>> cases = {
      {"bigtiff", bigtiff},
      {"a field given twice", duplicate},
      {"jpeg compression", deflated(7)},
      {"old-style jpeg", deflated(6)},
      {"ccitt group 3", deflated(3)},
      {"ccitt group 4", deflated(4)},
      {"lzma", deflated(34925)},
      {"samples of mixed depths",
       [&] {
         File f = good;
         const uint32_t at = good[entry_of(258) + 8] | good[entry_of(258) + 9] << 8;
         le.set16(f, at + 4, 4);
         return f;
       }()},
      {"ycbcr", with_field(262, 6)},
      {"cmyk", with_field(262, 5)},
      {"no photometric field", with_field(262, 99)},
      {"width 0", with_field(256, 0)},
      {"beyond the pixel budget", with_field(256, 1u << 26)},
      {"rows per strip 0", with_field(278, 0)},
      {"fewer strips than the rows need", with_count(273, 2)},
      {"a strip past the end", strips_offsets},
      {"lzw stream cut short", lzw_cut},
      {"lzw code beyond the table", lzw_garbage},
      {"directory past the end",
       [&] {
         File f = good;
         le.set32(f, 4, uint32_t(f.size()));
         return f;
       }()},
      {"16-bit rgb", with_layout(picture(3, 2, kRgb, 16, 3), [](Layout &) {})},
      {"4-bit rgb", with_layout(picture(3, 2, kRgb, 4, 3), [](Layout &) {})},
      {"planar configuration 3",
       [&] {
         Layout l;
         l.extra = {extra(284, 3, 1, 3)};
         return tiff(rgb, l);
       }()},
      {"fill order 2",
       [&] {
         Layout l;
         l.extra = {extra(266, 3, 1, 2)};
         return tiff(picture(8, 2, kMinIsBlack, 1, 1), l);
       }()},
      {"floating-point predictor", with_layout(rgb, [](Layout &l) { l.compression = kLzw, l.predictor = 3; })},
      {"predictor on 4-bit samples",
       with_layout(picture(4, 2, kMinIsBlack, 4, 1), [](Layout &l) { l.compression = kLzw, l.predictor = 2; })},
      {"palette of too few entries",
       [&] {
         Samples p = picture(4, 2, kPalette, 4, 1);
         p.palette.resize(3 * 8);
         return tiff(p, Layout{});
       }()},
      {"uncompressed strip short of its rows",
       [&] {
         File f = tiff(rgb, Layout{});
         const uint32_t at = f[4] | f[5] << 8;
         for (uint32_t i = 0; i < uint32_t(f[at] | f[at + 1] << 8); ++i) {
           const size_t e = at + 2 + 12 * i;
           if ((f[e] | f[e + 1] << 8) == 279) le.set32(f, e + 8, 9 * 7 * 3 - 1);
         }
         return f;
       }()},
      {"a tile of more than 2^25 pixels",
       [&] {
         Layout l;
         l.tile_w = l.tile_h = 16;
         File f = tiff(rgb, l);  // one tile, then as large as 8192 x 4097
         const uint32_t d = f[4] | f[5] << 8;
         for (uint32_t i = 0; i < uint32_t(f[d] | f[d + 1] << 8); ++i) {
           const size_t e = d + 2 + 12 * i;
           const uint32_t tag = f[e] | f[e + 1] << 8;
           if (tag == 322 || tag == 323) le.set16(f, e + 8, tag == 322 ? 8192 : 4097);
         }
         return f;
       }()},
  };
  for (const auto &[name, file] : cases) EXPECT_FALSE(plans(file)) << name;
}

// The largest picture the budget admits, in one strip.
TEST(ImageTiff, TheLargestPictureInOneStripPlans) {
  Samples p{8192, 4096, 1, 1, kMinIsBlack, std::vector<uint32_t>(size_t(8192) * 4096, 1), {}};
  Layout l;
  l.compression = kPackBits;
  ofx::texture::Plan plan;
  ASSERT_TRUE(plans(tiff(p, l), plan));
  EXPECT_EQ(plan.width, 8192u);
  EXPECT_EQ(plan.height, 4096u);
  EXPECT_EQ(plan.bytes.back(), 255);  // the last pixel's blue
}

// A cut either loses what the picture needs, and is refused, or only what
// it does not (the second directory), and plans the same copy.
TEST(ImageTiff, EveryCutIsRefusedOrTheSamePicture) {
  for (const Valid &v : valid_files()) {
    const File file = tiff(v.picture, v.layout);
    ofx::texture::Plan whole;
    ASSERT_TRUE(plans(file, whole)) << v.name;
    for (size_t n = 0; n < file.size(); ++n) {
      const File cut(file.begin(), file.begin() + long(n));
      ofx::texture::Plan plan;
      if (plans(cut, plan)) {
        EXPECT_EQ(plan.bytes, whole.bytes) << v.name << " cut at " << n;
      }
    }
  }
}

using ImageTiffLoad = GLTest;

TEST_F(ImageTiffLoad, PixelsFollowTheFormatsRules) {
  ImageDir dir;
  int n = 0, read_back = 0;
  for (const Valid &v : valid_files()) {
    const std::string path = write(dir, "picture" + std::to_string(n++) + ".tif", tiff(v.picture, v.layout));
    const ofx_handle t = fxtest::held(fx::Texture_Load(path.c_str()));
    ASSERT_NE(t, 0) << v.name;
    ASSERT_EQ(fx::Texture_Width(t), int(v.picture.width)) << v.name;
    ASSERT_EQ(fx::Texture_Height(t), int(v.picture.height)) << v.name;
    EXPECT_EQ(wrong_texels(t, v.picture), 0) << v.name;
    // GL holds what the client copy holds, where GLU keeps the size.
    const auto pow2 = [](uint32_t n) { return (n & (n - 1)) == 0; };
    if (!pow2(v.picture.width) || !pow2(v.picture.height)) continue;
    ++read_back;
    const auto level0 =
        texture_test::level0(texture_test::record(t).glTexture, int(v.picture.width), int(v.picture.height));
    EXPECT_EQ(std::memcmp(level0.data(), texture_test::record(t).pixels, level0.size() * 4), 0) << v.name;
  }
  EXPECT_GE(read_back, 3);
}

TEST_F(ImageTiffLoad, CutFilesGiveZeroOrTheWholePicture) {
  ImageDir dir;
  const Valid v = valid_files()[3];  // rgb, lzw, strips of 3
  const File file = tiff(v.picture, v.layout);
  const std::string path = dir.path("cut.tif");
  for (size_t n = 0; n < file.size(); n += 7) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(file.data()), long(n));
    const ofx_handle t = fxtest::held(fx::Texture_Load(path.c_str()));
    if (t != 0) {
      EXPECT_EQ(wrong_texels(t, v.picture), 0) << "cut at " << n;
    }
  }
}
