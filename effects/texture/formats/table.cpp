// The format table and the budget. Signatures come from each format's own
// description; a signature is only a gate in front of the reader, which
// walks the rest.
#include "texture/formats/table.h"

#include <cstring>

#include "texture/formats/readers.h"

namespace ofx::texture {
namespace {

bool at(const Bytes &b, size_t offset, const char *magic, size_t n) {
  return b.size >= offset + n && std::memcmp(b.data + offset, magic, n) == 0;
}
// `magic` anywhere in the first `window` bytes.
bool within(const Bytes &b, size_t window, const char *magic) {
  const size_t n = std::strlen(magic);
  for (size_t i = 0; i + n <= b.size && i + n <= window; ++i)
    if (std::memcmp(b.data + i, magic, n) == 0) return true;
  return false;
}

#define MAGIC(s) s, sizeof(s) - 1

bool png(const Bytes &b) { return at(b, 0, MAGIC("\x89PNG\r\n\x1a\n")); }
bool mng(const Bytes &b) { return at(b, 0, MAGIC("\x8aMNG\r\n\x1a\n")); }
bool jng(const Bytes &b) { return at(b, 0, MAGIC("\x8bJNG\r\n\x1a\n")); }
bool jpeg(const Bytes &b) { return at(b, 0, MAGIC("\xff\xd8")); }
bool tiff(const Bytes &b) {
  return at(b, 0, MAGIC("II*\0")) || at(b, 0, MAGIC("MM\0*")) || at(b, 0, MAGIC("II+\0")) || at(b, 0, MAGIC("MM\0+"));
}
// One decoder reads all six netpbm kinds from their magic.
bool pnm(const Bytes &b) { return b.size >= 2 && b.data[0] == 'P' && b.data[1] >= '1' && b.data[1] <= '6'; }
bool bmp(const Bytes &b) { return at(b, 0, MAGIC("BM")) || at(b, 0, MAGIC("BA")); }
bool ico(const Bytes &b) {  // reserved 0, type 1 (icon), at least one image
  return at(b, 0, MAGIC("\0\0\1\0")) && b.size >= 6 && (b.data[4] | b.data[5]) != 0;
}
bool iff(const Bytes &b) { return at(b, 0, MAGIC("FORM")) && (at(b, 8, MAGIC("ILBM")) || at(b, 8, MAGIC("PBM "))); }
bool pcx(const Bytes &b) {  // maker 10, version 0-5, encoding 0 or 1
  return b.size >= 4 && b.data[0] == 0x0a && b.data[1] <= 5 && b.data[2] <= 1;
}
bool ras(const Bytes &b) { return at(b, 0, MAGIC("\x59\xa6\x6a\x95")); }
bool psd(const Bytes &b) { return at(b, 0, MAGIC("8BPS")); }
bool xbm(const Bytes &b) { return within(b, 256, "#define"); }
bool xpm(const Bytes &b) { return within(b, 256, "/* XPM */"); }
bool dds(const Bytes &b) {  // magic, then the sizes of the header and of its pixel format
  return at(b, 0, MAGIC("DDS ")) && at(b, 4, MAGIC("\x7c\0\0\0")) && at(b, 76, MAGIC("\x20\0\0\0"));
}
bool gif(const Bytes &b) { return at(b, 0, MAGIC("GIF87a")) || at(b, 0, MAGIC("GIF89a")); }
bool hdr(const Bytes &b) { return at(b, 0, MAGIC("#?")); }
bool sgi(const Bytes &b) { return at(b, 0, MAGIC("\x01\xda")); }
bool pfm(const Bytes &b) { return at(b, 0, MAGIC("PF")) || at(b, 0, MAGIC("Pf")); }
bool webp(const Bytes &b) { return at(b, 0, MAGIC("RIFF")) && at(b, 8, MAGIC("WEBP")); }

// Signatures long enough that a file of a format without one (whose first
// bytes are sizes and counts) does not carry them by chance.
bool another_formats(const Bytes &b) {
  return png(b) || tiff(b) || mng(b) || jng(b) || at(b, 0, MAGIC("GIF8")) || psd(b) || at(b, 0, MAGIC("DDS ")) ||
         ras(b) || at(b, 0, MAGIC("FORM")) || at(b, 0, MAGIC("\0\0\0\x0cjP  ")) ||
         at(b, 0, MAGIC("\x76\x2f\x31\x01")) || at(b, 0, MAGIC("RIFF")) || at(b, 0, MAGIC("\xff\xd8\xff")) ||
         at(b, 0, MAGIC("\xff\x4f\xff\x51"));
}
// TARGA, CUT, KOALA, PCD and WBMP carry no signature: they take what does
// not carry another format's.
bool none(const Bytes &b) { return !another_formats(b); }
bool never(const Bytes &) { return false; }

// Refused formats, and why:
// - PICT: the decoder loops forever at the end of its input.
// - JPEG XR: jxrlib's container parser asserts (aborts the host) on damaged
//   directory entries.
// - G3 fax: neither FreeImage build decodes it.
// - OpenEXR: allocates and walks what a damaged header declares before
//   reading the data; float pictures are no texture's pixels either.
// - JPEG 2000: OpenJPEG allocates for the picture and its tiles from the
//   codestream before FreeImage sees a size.
// - Camera raw: LibRaw parses dozens of vendors' TIFF-like containers and
//   maker notes, none of it a texture's business.
constexpr FormatRow kTable[] = {
    {FIF_BMP, "bmp", false, bmp, read_bmp},        {FIF_ICO, "ico", false, ico, read_ico},
    {FIF_JPEG, "jpeg", false, jpeg, read_jpeg},    {FIF_JNG, "mng", false, jng, read_jng},
    {FIF_KOALA, "koala", false, none, read_koala}, {FIF_LBM, "iff", false, iff, read_iff},
    {FIF_MNG, "mng", false, mng, read_mng},        {FIF_PBM, "pnm", false, pnm, read_pnm},
    {FIF_PBMRAW, "pnm", false, pnm, read_pnm},     {FIF_PCD, "pcd", false, none, read_pcd},
    {FIF_PCX, "pcx", false, pcx, read_pcx},        {FIF_PGM, "pnm", false, pnm, read_pnm},
    {FIF_PGMRAW, "pnm", false, pnm, read_pnm},     {FIF_PNG, "png", false, png, read_png},
    {FIF_PPM, "pnm", false, pnm, read_pnm},        {FIF_PPMRAW, "pnm", false, pnm, read_pnm},
    {FIF_RAS, "ras", false, ras, read_ras},        {FIF_TARGA, "tga", false, none, read_tga},
    {FIF_TIFF, "tiff", false, tiff, read_tiff},    {FIF_WBMP, "wbmp", false, none, read_wbmp},
    {FIF_PSD, "psd", false, psd, read_psd},        {FIF_CUT, "cut", false, none, read_cut},
    {FIF_XBM, "xbm", false, xbm, read_xbm},        {FIF_XPM, "xpm", false, xpm, read_xpm},
    {FIF_DDS, "dds", false, dds, read_dds},        {FIF_GIF, "gif", false, gif, read_gif},
    {FIF_HDR, "hdr", false, hdr, read_hdr},        {FIF_FAXG3, "g3", true, never, nullptr},
    {FIF_SGI, "sgi", false, sgi, read_sgi},        {FIF_EXR, "exr", true, never, nullptr},
    {FIF_J2K, "j2k", true, never, nullptr},        {FIF_JP2, "j2k", true, never, nullptr},
    {FIF_PFM, "pfm", false, pfm, read_pfm},        {FIF_PICT, "pict", true, never, nullptr},
    {FIF_RAW, "raw", true, never, nullptr},        {FIF_WEBP, "webp", false, webp, read_webp},
    {FIF_JXR, "jxr", true, never, nullptr},
};

}  // namespace

std::span<const FormatRow> format_table() { return kTable; }

const FormatRow *format_row(FREE_IMAGE_FORMAT format) {
  for (const FormatRow &row : kTable)
    if (row.format == format) return &row;
  return nullptr;
}

// PNG and MNG end with their end chunk, GIF with its trailer, JPEG with its
// end marker, a TIFF's picture where its directory's offsets point.
bool ends_itself(FREE_IMAGE_FORMAT format) {
  return format == FIF_PNG || format == FIF_MNG || format == FIF_JNG || format == FIF_GIF || format == FIF_JPEG ||
         format == FIF_TIFF;
}

bool within_budget(const Plan &plan, int32_t max_side) {
  if (max_side <= 0 || plan.width == 0 || plan.height == 0) return false;
  const uint64_t side = static_cast<uint64_t>(max_side);
  const uint32_t w = plan.crop_width != 0 ? plan.crop_width : plan.width;
  const uint32_t h = plan.crop_height != 0 ? plan.crop_height : plan.height;
  if (w > side || h > side) return false;
  const uint64_t pixels = uint64_t{plan.width} * plan.height;
  if (pixels > Budget::kPixels || plan.passes > Budget::kPasses) return false;
  const uint64_t bitmap = pixels * ((plan.decoded_bits + 7) / 8);
  return bitmap + plan.decoder_bytes <= Budget::kDecodeBytes;
}

bool plan_image(FREE_IMAGE_FORMAT format, const Bytes &file, Plan &plan) {
  const FormatRow *row = format_row(format);
  if (row == nullptr || row->refused || row->read == nullptr) return false;
  if (file.data == nullptr || file.size == 0 || !row->signature(file)) return false;
  plan = Plan{};
  plan.decode_as = format;
  return row->read(file, plan);
}

}  // namespace ofx::texture
