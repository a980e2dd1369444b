// The format table and the budget. Signatures and magics come from each
// format's own description; a signature is only a gate in front of the
// reader, which walks the rest.
#include "texture/formats/table.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {
namespace {

// The length is tested before the compare, so a file too short for offset + n bytes is a plain no
// and memcmp never reads past its end.
bool at(const Bytes &b, size_t offset, const char *magic, size_t n) {
  return b.size >= offset + n && std::memcmp(b.data + offset, magic, n) == 0;
}
// `magic` anywhere in the first `window` bytes.
bool within(const Bytes &b, size_t window, const char *magic) {
  const size_t n = std::strlen(magic);
  // A match must lie wholly inside both the file and the window: "#define" has 7 bytes, so in a
  // window of 256 its last possible start is 249. A file shorter than the magic never enters the
  // loop.
  for (size_t i = 0; i + n <= b.size && i + n <= window; ++i)
    if (std::memcmp(b.data + i, magic, n) == 0) return true;
  return false;
}

// sizeof counts zero bytes inside a literal, where strlen would stop: "\0\0\1\0" gives 4, not 0.
// The 1 taken off is the terminator. It needs a literal, as sizeof of a pointer would give the
// pointer's size.
#define MAGIC(s) s, sizeof(s) - 1

bool begins_with_magic(const FormatRow &row, const Bytes &b) {
  // Rows fill fewer than four magics and leave the rest empty. An empty one has to be skipped:
  // comparing zero bytes succeeds on any file, and every file would then seem to carry a magic.
  for (std::string_view m : row.magic)
    if (!m.empty() && at(b, 0, m.data(), m.size())) return true;
  return false;
}

// Two bytes are enough here, while the row's magic has three (ff d8 ff): the longer one also
// decides what the formats without a signature turn away, so it has to be rarer.
bool jpeg(const Bytes &b) { return at(b, 0, MAGIC("\xff\xd8")); }
// One decoder reads all six netpbm kinds from their magic.
bool pnm(const Bytes &b) { return b.size >= 2 && b.data[0] == 'P' && b.data[1] >= '1' && b.data[1] <= '6'; }
// Two letters turn up by chance too easily to be a magic, so the BMP row lists none and a file
// starting with BM does not count in carries_a_magic.
bool bmp(const Bytes &b) { return at(b, 0, MAGIC("BM")) || at(b, 0, MAGIC("BA")); }
bool ico(const Bytes &b) {  // reserved 0, type 1 (icon), at least one image
  // The image count is 16 bits wide, but only zero or not matters, so its two bytes are or-ed
  // without regard to their order.
  return at(b, 0, MAGIC("\0\0\1\0")) && b.size >= 6 && (b.data[4] | b.data[5]) != 0;
}
// Bytes 4 to 7 hold the FORM's length and are not looked at here; the type follows at 8.
bool iff(const Bytes &b) { return at(b, 0, MAGIC("FORM")) && (at(b, 8, MAGIC("ILBM")) || at(b, 8, MAGIC("PBM "))); }
bool pcx(const Bytes &b) {  // maker 10, version 0-5, encoding 0 or 1
  return b.size >= 4 && b.data[0] == 0x0a && b.data[1] <= 5 && b.data[2] <= 1;
}
bool xbm(const Bytes &b) { return within(b, 256, "#define"); }
bool xpm(const Bytes &b) { return within(b, 256, "/* XPM */"); }
bool dds(const Bytes &b) {  // magic, then the sizes of the header and of its pixel format
  // The sizes are little-endian: 0x7c is 124 and 0x20 is 32. The last test ends at byte 80, so a
  // shorter file fails.
  return at(b, 0, MAGIC("DDS ")) && at(b, 4, MAGIC("\x7c\0\0\0")) && at(b, 76, MAGIC("\x20\0\0\0"));
}
bool gif(const Bytes &b) { return at(b, 0, MAGIC("GIF87a")) || at(b, 0, MAGIC("GIF89a")); }
bool hdr(const Bytes &b) { return at(b, 0, MAGIC("#?")); }
// 0x01da is 474 in big-endian order, the number read_sgi tests again.
bool sgi(const Bytes &b) { return at(b, 0, MAGIC("\x01\xda")); }
bool pfm(const Bytes &b) { return at(b, 0, MAGIC("PF")) || at(b, 0, MAGIC("Pf")); }
bool webp(const Bytes &b) { return at(b, 0, MAGIC("RIFF")) && at(b, 8, MAGIC("WEBP")); }

// TARGA, CUT, KOALA, PCD and WBMP carry no signature: they take what does
// not carry another format's magic.
bool none(const Bytes &b) { return !carries_a_magic(b); }
// For refused rows. A null signature would make begins_as fall back to the magic and accept an EXR
// file; the magic stays in the row so that carries_a_magic still knows such files.
bool never(const Bytes &) { return false; }

using namespace std::string_view_literals;
using F = ImageFormat;
constexpr uint8_t kBoth = kLinux | kWindows;
constexpr uint8_t kNowhere = 0;

// Why the refused formats are refused.
constexpr const char *kPict = "the decoder loops for ever at the end of its input";
constexpr const char *kJxr = "jxrlib's container parser asserts (aborts the host) on damaged directory entries";
constexpr const char *kG3 = "neither FreeImage build decodes it";
constexpr const char *kExr =
    "the decoder allocates and walks what a damaged header declares before reading the data; float pictures are "
    "no texture's pixels either";
constexpr const char *kJpeg2000 =
    "OpenJPEG allocates for the picture and its tiles from the codestream before FreeImage sees a size";
constexpr const char *kRaw =
    "LibRaw parses dozens of vendors' TIFF-like containers and maker notes, none of it a texture's business";

constexpr const char *kRawExtensions =
    "3fr,arw,bay,bmq,cap,cine,cr2,crw,cs1,dc2,dcr,drf,dsc,dng,erf,fff,ia,iiq,k25,kc2,kdc,mdc,mef,mos,mrw,nef,nrw,orf,"
    "pef,ptx,pxn,qtk,raf,raw,rdc,rw2,rwl,rwz,sr2,srf,srw,sti,x3f";

// decodes_on and refusal are independent: PICT is decoded on both platforms and still refused.
// Magics are written with sv because they may hold zero bytes: a plain literal would end at the
// first one, leaving the JP2 magic empty and "II*\0" a byte short.
constexpr FormatRow kTable[] = {
    {F::bmp, "BMP", "bmp", "bmp", kBoth, nullptr, {}, bmp, read_bmp},
    {F::ico, "ICO", "ico", "ico", kBoth, nullptr, {}, ico, read_ico},
    {F::jpeg, "JPEG", "jpeg", "jpg,jif,jpeg,jpe", kBoth, nullptr, {"\xff\xd8\xff"sv}, jpeg, read_jpeg},
    {F::jng, "JNG", "mng", "jng", kBoth, nullptr, {"\x8bJNG\r\n\x1a\n"sv}, nullptr, read_jng},
    {F::koala, "KOALA", "koala", "koa", kBoth, nullptr, {}, none, read_koala},
    {F::lbm, "IFF", "iff", "iff,lbm", kBoth, nullptr, {"FORM"sv}, iff, read_iff},
    {F::mng, "MNG", "mng", "mng", kBoth, nullptr, {"\x8aMNG\r\n\x1a\n"sv}, nullptr, read_mng},
    {F::pbm, "PBM", "pnm", "pbm", kBoth, nullptr, {}, pnm, read_pnm},
    {F::pbmraw, "PBMRAW", "pnm", "pbm", kBoth, nullptr, {}, pnm, read_pnm},
    {F::pcd, "PCD", "pcd", "pcd", kBoth, nullptr, {}, none, read_pcd},
    {F::pcx, "PCX", "pcx", "pcx", kBoth, nullptr, {}, pcx, read_pcx},
    {F::pgm, "PGM", "pnm", "pgm", kBoth, nullptr, {}, pnm, read_pnm},
    {F::pgmraw, "PGMRAW", "pnm", "pgm", kBoth, nullptr, {}, pnm, read_pnm},
    {F::png, "PNG", "png", "png", kBoth, nullptr, {"\x89PNG\r\n\x1a\n"sv}, nullptr, read_png},
    {F::ppm, "PPM", "pnm", "ppm", kBoth, nullptr, {}, pnm, read_pnm},
    {F::ppmraw, "PPMRAW", "pnm", "ppm", kBoth, nullptr, {}, pnm, read_pnm},
    {F::ras, "RAS", "ras", "ras", kBoth, nullptr, {"\x59\xa6\x6a\x95"sv}, nullptr, read_ras},
    {F::targa, "TARGA", "tga", "tga,targa", kBoth, nullptr, {}, none, read_tga},
    {F::tiff,
     "TIFF",
     "tiff",
     "tif,tiff",
     kBoth,
     nullptr,
     {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv},
     nullptr,
     read_tiff},
    {F::wbmp, "WBMP", "wbmp", "wap,wbmp,wbm", kBoth, nullptr, {}, none, read_wbmp},
    {F::psd, "PSD", "psd", "psd,psb", kBoth, nullptr, {"8BPS"sv}, nullptr, read_psd},
    {F::cut, "CUT", "cut", "cut", kBoth, nullptr, {}, none, read_cut},
    {F::xbm, "XBM", "xbm", "xbm", kBoth, nullptr, {}, xbm, read_xbm},
    {F::xpm, "XPM", "xpm", "xpm", kBoth, nullptr, {}, xpm, read_xpm},
    {F::dds, "DDS", "dds", "dds", kBoth, nullptr, {"DDS "sv}, dds, read_dds},
    {F::gif, "GIF", "gif", "gif", kBoth, nullptr, {"GIF8"sv}, gif, read_gif},
    {F::hdr, "HDR", "hdr", "hdr", kBoth, nullptr, {}, hdr, read_hdr},
    {F::faxg3, "G3", "g3", "g3", kNowhere, kG3, {}, never, nullptr},
    {F::sgi, "SGI", "sgi", "sgi,rgb,rgba,bw", kBoth, nullptr, {}, sgi, read_sgi},
    {F::exr, "EXR", "exr", "exr", kLinux, kExr, {"\x76\x2f\x31\x01"sv}, never, nullptr},
    {F::j2k, "J2K", "j2k", "j2k,j2c", kLinux, kJpeg2000, {"\xff\x4f\xff\x51"sv}, never, nullptr},
    {F::jp2, "JP2", "j2k", "jp2", kLinux, kJpeg2000, {"\0\0\0\x0cjP  "sv}, never, nullptr},
    {F::pfm, "PFM", "pfm", "pfm", kBoth, nullptr, {}, pfm, read_pfm},
    {F::pict, "PICT", "pict", "pct,pict,pic", kBoth, kPict, {}, never, nullptr},
    {F::raw, "RAW", "raw", kRawExtensions, kLinux, kRaw, {}, never, nullptr},
    {F::webp, "WebP", "webp", "webp", kBoth, nullptr, {"RIFF"sv}, webp, read_webp},
    {F::jxr, "JPEG-XR", "jxr", "jxr,wdp,hdp", kLinux, kJxr, {}, never, nullptr},
};

}  // namespace

std::span<const FormatRow> format_table() { return kTable; }

const FormatRow *format_row(ImageFormat format) {
  for (const FormatRow &row : kTable)
    if (row.format == format) return &row;
  return nullptr;
}

// PNG and MNG end with their end chunk, GIF with its trailer, JPEG with its
// end marker, a TIFF's picture where its directory's offsets point.
bool ends_itself(ImageFormat format) {
  return format == F::png || format == F::mng || format == F::jng || format == F::gif || format == F::jpeg ||
         format == F::tiff;
}

bool within_budget(const Plan &plan, int32_t max_side) {
  char *detail = last_refusal.detail;
  constexpr size_t n = sizeof last_refusal.detail;
  // Tested before the cast below: a negative side would turn into a huge unsigned number and let
  // any picture through.
  if (max_side <= 0) return refuse_step("budget", "no GL context to ask the largest texture");
  if (plan.width == 0 || plan.height == 0) return refuse_step("budget", "a picture without pixels");
  const uint64_t side = static_cast<uint64_t>(max_side);
  // GL only gets the cropped part, so the crop, where set, is held against its limit. The pixel
  // and byte budgets below use the full size.
  const uint32_t w = plan.crop_width != 0 ? plan.crop_width : plan.width;
  const uint32_t h = plan.crop_height != 0 ? plan.crop_height : plan.height;
  if (w > side || h > side) {
    refuse_step("budget");
    std::snprintf(detail, n, "%u x %u beyond GL's %d", w, h, max_side);
    return false;
  }
  // Widened before multiplying: 65536 x 65536 is 2^32, which 32 bits would hold as 0.
  const uint64_t pixels = uint64_t{plan.width} * plan.height;
  if (pixels > Budget::kPixels) {
    refuse_step("budget");
    std::snprintf(detail, n, "%u x %u beyond %" PRIu64 " pixels", plan.width, plan.height, Budget::kPixels);
    return false;
  }
  if (plan.passes > Budget::kPasses) {
    refuse_step("budget");
    std::snprintf(detail, n, "%u passes beyond %u", plan.passes, Budget::kPasses);
    return false;
  }
  // Each pixel is counted in whole bytes, rounded up: KOALA's 4 bits count as 1 byte, so 320 x 200
  // gives 64000. What the reader put in decoder_bytes, such as SGI's row tables, comes on top.
  const uint64_t bitmap = pixels * ((plan.decoded_bits + 7) / 8);
  if (bitmap + plan.decoder_bytes > Budget::kDecodeBytes) {
    refuse_step("budget");
    std::snprintf(detail, n, "%" PRIu64 " bytes to decode beyond %" PRIu64, bitmap + plan.decoder_bytes,
                  Budget::kDecodeBytes);
    return false;
  }
  return true;
}

// This must compare magics only and not call begins_as: the signature `none` calls back into this
// function, and the two would recurse without end.
bool carries_a_magic(const Bytes &file) {
  for (const FormatRow &row : kTable)
    if (begins_with_magic(row, file)) return true;
  return false;
}

bool begins_as(const FormatRow &row, const Bytes &file) {
  // A signature replaces the magic, it does not add to it: "GIF8" is GIF's magic, yet a file
  // starting "GIF80a" is turned away here.
  return row.signature != nullptr ? row.signature(file) : begins_with_magic(row, file);
}

bool plan_image(ImageFormat format, const Bytes &file, Plan &plan) {
  const FormatRow *row = format_row(format);
  // A refused format stops here whatever the file holds, before its bytes are looked at. The test
  // for a null reader guards the call at the end.
  if (row == nullptr || row->refused() || row->read == nullptr) return false;
  if (file.data == nullptr || file.size == 0) return false;
  if (!begins_as(*row, file)) return refuse_step("signature", "the file does not begin as the format's files do");
  // Cleared only once the signature fits, so nothing of an earlier plan reaches the reader, which
  // sets just the fields it needs. When the reader then refuses, the plan may be partly filled:
  // read_tiff writes its header bytes before it unpacks a strip. Use the plan only after true.
  plan = Plan{};
  plan.decode_as = format;
  return row->read(file, plan);
}

}  // namespace ofx::texture
