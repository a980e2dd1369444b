// PSD and PSB: a 26-byte header, then four sections each led by its length
// (colour mode data, image resources, layers and masks), then the merged
// image: a compression word and the channels' rows, raw or run-length with
// a table of row lengths first.
//
// The decoder is handed a canonical copy: the header, the colour mode data
// (an indexed picture's palette), only the resources the merged image needs
// (the indexed colour count, without which the decoder ignores the palette
// and shows grey, and the transparency index), an empty layer section and
// the merged image. Thumbnails (JPEG streams of their own), Exif, IPTC, XMP,
// ICC profiles and layers never reach FreeImage's parsers.
//
// The merged image may hold more channels than its colour mode uses (alpha
// and spot colours after the colour channels): the copy holds the colour
// channels alone. Multichannel mode's channels are inks whose colours only
// Photoshop's display resources give, and the decoder takes the first four
// for CMYK: such pictures are refused. An indexed picture's pixels must
// index one of the colours its colour count gives (all 256 without one);
// the decoder would show the palette's unused entries past it.
#include <cstring>

#include "texture/formats/put_bytes.h"
#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {
namespace {

constexpr uint32_t k8BIM = 0x3842494d;
constexpr uint32_t kIndexedColours = 1046, kTransparencyIndex = 1047;
constexpr uint32_t kIndexedMode = 2;

void put_resource(std::vector<uint8_t> &out, uint32_t id, uint32_t value) {
  put_be32(out, k8BIM);
  put_be16(out, id);
  put_be16(out, 0);  // an empty name, padded to even
  put_be32(out, 2);
  put_be16(out, value);
}

// The resources the merged image needs, walked whole: each an "8BIM" type,
// an id, a Pascal name padded to an even length, a size and the data padded
// to an even length. `count` and `transparent` are -1 when absent.
bool walk_resources(const Bytes &f, uint64_t at, uint64_t length, int32_t &count, int32_t &transparent) {
  const uint64_t end = at + length;
  while (at < end) {
    if (end - at < 7 || f.be32(at) != k8BIM) return refuse("resource without its signature", at);
    const uint32_t id = f.be16(at + 4);
    const uint64_t name = (1 + uint64_t{f.u8(at + 6)} + 1) & ~uint64_t{1};
    if (end - at < 6 + name + 4) return refuse("resource name past the section", at);
    const uint64_t data = at + 6 + name + 4, bytes = f.be32(data - 4);
    const uint64_t padded = (bytes + 1) & ~uint64_t{1};
    if (padded > end - data) return refuse("resource data past the section", data - 4);
    if (id == kIndexedColours || id == kTransparencyIndex) {
      if (bytes != 2)
        return refuse("resource of other than two bytes",
                      data - 4);  // the decoder reads them as two bytes, whatever the size says
      (id == kIndexedColours ? count : transparent) = static_cast<int32_t>(f.be16(data));
    }
    at = data + padded;
  }
  return true;
}

}  // namespace

bool read_psd(const Bytes &f, Plan &plan) {
  if (f.size < 26) return refuse("header cut short", 0);
  const uint32_t version = f.be16(4), channels = f.be16(12);
  const uint64_t height = f.be32(14), width = f.be32(18);
  const uint32_t depth = f.be16(22), mode = f.be16(24);
  const uint64_t largest = version == 1 ? 30000 : 300000;
  if (version != 1 && version != 2) return refuse("version", 4);
  if (channels < 1 || channels > 56 || width < 1 || height < 1 || width > largest || height > largest)
    return refuse("channels or size", 12);
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32) return refuse("depth", 22);
  // Bitmap, grey, indexed, RGB, CMYK, duotone, Lab, and the channels of
  // colour each uses.
  uint32_t colour_channels = 0;
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 8: colour_channels = 1; break;
    case 3:
    case 9: colour_channels = 3; break;
    case 4: colour_channels = 4; break;
    default: return refuse("colour mode", 24);
  }
  if (channels < colour_channels) return refuse("channels fewer than the mode's", 12);

  uint64_t at = 26;
  if (!f.holds(at, 4) || !f.holds(at + 4, f.be32(at)))
    return refuse("colour mode data cut short", at);  // colour mode data
  const uint64_t colour_data = at, colour_length = f.be32(at);
  at += 4 + colour_length;
  if (!f.holds(at, 4)) return refuse("image resources cut short", at);  // image resources
  const uint64_t resources = f.be32(at);
  int32_t count = -1, transparent = -1;
  if (!f.holds(at + 4, resources)) return refuse("image resources cut short", at);
  if (!walk_resources(f, at + 4, resources, count, transparent)) return false;
  at += 4 + resources;
  const uint64_t size_bytes = version == 1 ? 4 : 8;  // layers and masks
  if (!f.holds(at, size_bytes)) return refuse("layers and masks cut short", at);
  const uint64_t layers = version == 1 ? f.be32(at) : f.be64(at);
  if (!f.holds(at + size_bytes, layers)) return refuse("layers and masks cut short", at);
  at += size_bytes + layers;

  // The merged image.
  const uint64_t image = at;
  if (!f.holds(at, 2)) return refuse("image data cut short", at);
  const uint32_t compression = f.be16(at);
  at += 2;
  const uint64_t row_bytes = depth == 1 ? (width + 7) / 8 : width * (depth / 8), rows = height * channels;
  const uint64_t colour_rows = height * colour_channels;
  // Where the colour channels' rows lie: raw, or run-length with their row
  // lengths; `colour_end` is the end of their data.
  uint64_t table = 0, entry = 0, first_row = at, colour_end = 0;
  if (compression == 0) {
    if (!f.holds(at, rows * row_bytes)) return refuse("image data cut short", at);
    colour_end = at + colour_rows * row_bytes;
    at += rows * row_bytes;
  } else if (compression == 1) {
    if (depth > 16) return refuse("run-length floats", image);  // the decoder has no run-length form of floats
    entry = version == 1 ? 2 : 4;
    if (!f.holds(at, rows * entry)) return refuse("row lengths cut short", at);
    table = at;
    first_row = at + rows * entry;
    // Each row's PackBits packets must end with its stated length and fill
    // the row exactly: the decoder's count of bytes left wraps below zero
    // when a packet reaches past the length, and a short row would leave
    // pixels the file does not hold.
    uint64_t data = at + rows * entry;
    for (uint64_t r = 0; r < rows; ++r) {
      const uint64_t length = entry == 2 ? f.be16(at + r * entry) : f.be32(at + r * entry);
      if (!f.holds(data, length)) return refuse("run-length row past the end", at + r * entry);
      uint64_t in = data, out = 0;
      const uint64_t end = data + length;
      while (in < end) {
        const uint32_t n = f.u8(in++);
        if (n == 128) continue;
        const uint64_t run = n < 128 ? n + 1 : 257 - n, bytes = n < 128 ? run : 1;
        if (bytes > end - in || out + run > row_bytes) return refuse("PackBits run past the row or its length", in - 1);
        in += bytes;
        out += run;
      }
      if (out != row_bytes) return refuse("PackBits row short of the width", data);
      data = end;
      if (r + 1 == colour_rows) colour_end = data;
    }
    at = data;
  } else {
    return refuse("compression", image);
  }

  // An indexed picture shows its palette only with a colour count; one
  // without a full palette would come out grey, which is not its picture.
  const bool indexed = mode == kIndexedMode;
  if (indexed && (colour_length != 768 || depth != 8))
    return refuse("indexed without a full palette or of other than 8 bits", colour_data);
  const uint32_t colours = count >= 0 && count <= 256 ? static_cast<uint32_t>(count) : 256;
  if (indexed && colours < 256) {
    std::vector<uint8_t> row(static_cast<size_t>(row_bytes));
    uint64_t data = first_row;
    for (uint64_t y = 0; y < height; ++y) {
      const uint8_t *indices = f.data + first_row + y * row_bytes;
      if (compression == 1) {  // the walk above found every row whole
        const uint64_t length = entry == 2 ? f.be16(table + y * entry) : f.be32(table + y * entry);
        size_t out = 0;
        for (uint64_t in = data; in < data + length;) {
          const uint32_t n = f.u8(in++);
          if (n == 128) continue;
          const size_t run = n < 128 ? n + 1 : 257 - n;
          for (size_t i = 0; i < run; ++i) row[out + i] = uint8_t(f.u8(n < 128 ? in + i : in));
          in += n < 128 ? run : 1;
          out += run;
        }
        data += length;
        indices = row.data();
      }
      for (uint64_t x = 0; x < width; ++x)
        if (indices[x] >= colours) return refuse("index past the colour count", first_row);
    }
  }

  std::vector<uint8_t> &out = plan.bytes;
  out.reserve(static_cast<size_t>(26 + 4 + colour_length + 4 + 28 + size_bytes + (at - image)));
  out.assign(f.data, f.data + 26);
  out[12] = uint8_t(colour_channels >> 8);
  out[13] = uint8_t(colour_channels);
  out.insert(out.end(), f.data + colour_data, f.data + colour_data + 4 + colour_length);
  std::vector<uint8_t> kept;
  if (indexed) put_resource(kept, kIndexedColours, colours);
  if (transparent >= 0) put_resource(kept, kTransparencyIndex, static_cast<uint32_t>(transparent));
  put_be32(out, static_cast<uint32_t>(kept.size()));
  out.insert(out.end(), kept.begin(), kept.end());
  out.insert(out.end(), static_cast<size_t>(size_bytes), 0);  // no layers
  out.insert(out.end(), f.data + image, f.data + image + 2);  // the compression
  if (compression == 1) out.insert(out.end(), f.data + table, f.data + table + colour_rows * entry);
  out.insert(out.end(), f.data + first_row, f.data + colour_end);
  plan.rewritten = true;

  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = depth * colour_channels;
  // CMYK and Lab are converted in place; the decoder's line cache is small.
  plan.decoder_bytes = uint64_t{width} * height * 4;
  return true;
}

}  // namespace ofx::texture
