// Image files into memory, and FreeImage bitmaps to the library's RGBA pixel
// layout.
#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "texture/formats/format.h"

namespace ofx::texture {

// A FreeImage bitmap owned by the library, unloaded with the object.
struct UnloadBitmap {
  void operator()(FIBITMAP *b) const { FreeImage_Unload(b); }
};
using Bitmap = std::unique_ptr<FIBITMAP, UnloadBitmap>;

// A file's bytes, or the start of them, malloc'ed; released with the object.
struct FileBytes {
  uint8_t *data = nullptr;
  size_t size = 0;
  FileBytes() = default;
  FileBytes(const FileBytes &) = delete;
  FileBytes &operator=(const FileBytes &) = delete;
  ~FileBytes();
};

// The most of a file a load reads: the largest picture within the budget
// stored raw (2^25 pixels of three floats, 384 MiB), with room for headers.
constexpr uint64_t kMaxImageFileBytes = uint64_t{400} << 20;

// Reads a regular file whole through one handle, checked to be a regular file
// (not a directory, FIFO or device) before anything is read. False for any
// other kind of file, an empty one, one of more than 4 GiB, a read error or
// when allocation fails; `out` is then left empty.
bool read_regular_file(const char *file_name, FileBytes &out);

// Reads a regular file named as `format` (a format the table admits) and
// plans its decoding, reading no more of it than its reader needs. A format
// that marks its own end (`ends_itself`) is read from the start in growing
// pieces, each time its reader refuses the bytes so far after asking for
// their end, until the reader accepts them or refuses them short of their
// end, or the file or kMaxImageFileBytes is reached; a file of another
// format is read whole, and refused unread when it is larger than that.
// `out` then holds what was read; false refuses the file and leaves `out`
// empty. `bytes_read`, when given, counts what was read even when refused.
bool read_and_plan(const char *file_name, ImageFormat format, FileBytes &out, Plan &plan,
                   uint64_t *bytes_read = nullptr);

// A new malloc'ed buffer of width x height RGBA pixels: the bitmap turned by
// 180 degrees (FreeImage's bottom scanline becomes the last output row, each
// row runs from the picture's right edge), alpha 0 for pure black and 255 for
// every other colour. Pixels beyond the bitmap's own size come out as
// transparent black. Null for a null bitmap, a zero size, a byte count that
// does not fit, a pixel type FreeImage cannot turn into colours, or when
// allocation fails. The bitmap itself is left as it is.
uint8_t *convert_bitmap(FIBITMAP *bitmap, uint32_t width, uint32_t height);

// One output row of the conversion from `count` pixels of a 24- or 32-bit
// scanline, `step` bytes apart: the last pixel first, alpha from the colour key.
using RowConversion = void (*)(uint8_t *out, const BYTE *scanline, uint32_t count, unsigned step);

namespace rows {
void plain(uint8_t *out, const BYTE *scanline, uint32_t count, unsigned step);
// The widest row loop that cpu::level() allows: what convert_bitmap uses.
RowConversion choose();
}  // namespace rows

// convert_bitmap with a given row conversion; every one gives the same bytes.
uint8_t *convert_bitmap(FIBITMAP *bitmap, uint32_t width, uint32_t height, RowConversion convert_row);

}  // namespace ofx::texture
