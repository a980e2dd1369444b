// What every format family's reader shares: the plan it makes of a file
// before any pixel is decoded. A reader walks the file by its format's own
// rules, refuses what the decoder would misread, and says what the decoder
// will make of it, so that the loader can hold the cost to its budget first.
#pragma once

#include <cstdint>
#include <vector>

#include "texture/image_bytes.h"

namespace ofx::texture {

// The image formats the loader knows, one for each format FreeImage names
// (numbered as FreeImage numbers them; texture/freeimage_format.h maps the
// two). The readers and the table use these, so they build without FreeImage.
enum class ImageFormat : int32_t {
  unknown = -1,
  bmp,
  ico,
  jpeg,
  jng,
  koala,
  lbm,
  mng,
  pbm,
  pbmraw,
  pcd,
  pcx,
  pgm,
  pgmraw,
  png,
  ppm,
  ppmraw,
  ras,
  targa,
  tiff,
  wbmp,
  psd,
  cut,
  xbm,
  xpm,
  dds,
  gif,
  hdr,
  faxg3,
  sgi,
  exr,
  j2k,
  jp2,
  pfm,
  pict,
  raw,
  webp,
  jxr,
};

struct Plan {
  // The format FreeImage decodes with: the file's own, unless the reader
  // rewrote the file into another format's smaller form (an MNG's first
  // picture as a PNG file).
  ImageFormat decode_as = ImageFormat::unknown;
  // The canonical copy to decode instead of the file, when `rewritten` is
  // set: blocks the library never uses dropped, headers put into the form
  // the decoder reads right.
  bool rewritten = false;
  std::vector<uint8_t> bytes;
  // The picture the decoder will return, read from the header.
  uint32_t width = 0, height = 0;
  // Bits a pixel of FreeImage's bitmap for it, in its largest form.
  uint32_t decoded_bits = 32;
  // Extra bytes the decoder holds beside the bitmap (a progressive JPEG's
  // coefficients), and full passes it makes over the picture (its scans).
  uint64_t decoder_bytes = 0;
  uint32_t passes = 1;
  // The texture's size when smaller than the decoded picture (DXT sizes
  // padded to whole blocks): the top-left part is kept. 0 keeps it whole.
  uint32_t crop_width = 0, crop_height = 0;
};

// The budget every picture is held to before its pixels are decoded.
struct Budget {
  // Pillow refuses above 179 million pixels; a texture loader that must stay
  // under 1 GiB with FreeImage's bitmap, the client copy, GL's levels and
  // GLU's scratch all alive at once takes well under a fifth of that.
  static constexpr uint64_t kPixels = uint64_t{1} << 25;  // 8192 x 4096
  // FreeImage's bitmap and what its decoder holds beside it.
  static constexpr uint64_t kDecodeBytes = uint64_t{512} << 20;
  // Full passes over the picture, a progressive JPEG's scans.
  static constexpr uint32_t kPasses = 100;
};

// Whether a declared size is beyond the pixel budget: readers whose walk
// costs as much as the picture ask before they walk.
inline bool beyond_budget(uint64_t width, uint64_t height) {
  return width == 0 || height == 0 || width > Budget::kPixels || width * height > Budget::kPixels;
}

// A family's reader: false refuses the file. `plan.decode_as` comes set to
// the file's format.
using Reader = bool (*)(const Bytes &file, Plan &plan);

}  // namespace ofx::texture
