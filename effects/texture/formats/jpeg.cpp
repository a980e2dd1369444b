// JPEG: markers from SOI to EOI, each segment within the file, found as
// libjpeg finds them, and the entropy-coded data of every scan walked to the
// marker that ends it. The decoder is handed a canonical copy holding only
// what makes the pixels: the frame, the tables, the restart interval, the
// scans, JFIF's APP0 and Adobe's APP14 (its colour transform changes the
// pixels). Exif with its maker notes, ICC profiles, XMP, IPTC and comments
// never reach FreeImage's metadata readers. A progressive picture's cost
// grows with its scans, which are counted against the budget.
#include <cstring>

#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {
namespace {

bool frame_marker(uint32_t m) { return m == 0xc0 || m == 0xc1 || m == 0xc2 || m == 0xc9 || m == 0xca; }
bool progressive(uint32_t m) { return m == 0xc2 || m == 0xca; }

}  // namespace

bool read_jpeg(const Bytes &f, Plan &plan) {
  if (f.size < 4 || f.u8(0) != 0xff || f.u8(1) != 0xd8) return refuse("SOI", 0);
  std::vector<uint8_t> &out = plan.bytes;
  out.clear();
  out.reserve(f.size);
  out.push_back(0xff);
  out.push_back(0xd8);
  uint32_t frame = 0, scans = 0, components = 0;
  uint64_t at = 2;
  for (;;) {
    // The next marker as libjpeg finds it: bytes other than 0xff before it
    // are skipped (with a warning, and left out of the copy), then fill
    // bytes 0xff; 0xff 0x00 is no marker and is skipped too.
    uint32_t marker = 0;
    while (marker == 0) {
      while (at < f.size && f.u8(at) != 0xff) ++at;
      while (at < f.size && f.u8(at) == 0xff) ++at;
      if (at >= f.size) return refuse("no EOI", at);
      marker = f.u8(at++);
    }
    if (marker == 0xd9) break;  // EOI
    // Only markers libjpeg takes between SOI and EOI (frames, tables,
    // restart interval, DNL, application data, comments, scans): it stops
    // with an error at any other.
    const bool known = frame_marker(marker) || marker == 0xc4 || marker == 0xcc || marker == 0xdb || marker == 0xdc ||
                       marker == 0xdd || (marker >= 0xe0 && marker <= 0xef) || marker == 0xfe || marker == 0xda;
    if (!known || !f.holds(at, 2)) return refuse("unknown marker or segment cut short", at - 2);
    const uint64_t segment = at - 2, length = f.be16(at);
    if (length < 2 || !f.holds(at, length)) return refuse("segment length", at);
    at += length;
    bool keep = true;
    if (frame_marker(marker)) {
      if (frame != 0 || length < 8) return refuse("second frame or frame length", segment);
      frame = marker;
      const uint64_t height = f.be16(segment + 5), width = f.be16(segment + 7);
      components = f.u8(segment + 9);
      if (f.u8(segment + 4) != 8 || (components != 1 && components != 3 && components != 4))
        return refuse("sample precision or component count", segment + 4);
      if (length != 8 + 3 * uint64_t{components} || beyond_budget(width, height))
        return refuse("frame length or size empty or beyond the pixel budget", segment + 5);
      plan.width = static_cast<uint32_t>(width);
      plan.height = static_cast<uint32_t>(height);
    } else if (marker >= 0xe0 && marker <= 0xef) {
      const bool jfif = marker == 0xe0 && length >= 7 && std::memcmp(f.data + segment + 4, "JFIF\0", 5) == 0;
      const bool adobe = marker == 0xee && length >= 7 && std::memcmp(f.data + segment + 4, "Adobe", 5) == 0;
      keep = jfif || adobe;
    } else if (marker == 0xfe) {
      keep = false;
    }
    if (keep) out.insert(out.end(), f.data + segment, f.data + at);
    if (marker != 0xda) continue;
    if (frame == 0 || ++scans > Budget::kPasses)
      return refuse("scan before the frame or scans beyond the budget", segment);
    // The scan's entropy-coded data: up to a marker other than a restart
    // marker or a stuffed 0xff 0x00.
    const uint64_t data = at;
    for (;;) {
      while (at < f.size && f.u8(at) != 0xff) ++at;
      if (!f.holds(at, 2)) return refuse("no EOI", at);  // no EOI: the picture is cut short
      uint64_t next = at + 1;
      while (next < f.size && f.u8(next) == 0xff) ++next;
      if (next >= f.size) return refuse("no EOI", next);
      const uint32_t m = f.u8(next);
      if (m == 0x00 || (m >= 0xd0 && m <= 0xd7)) {
        at = next + 1;
        continue;
      }
      break;
    }
    out.insert(out.end(), f.data + data, f.data + at);
  }
  if (frame == 0 || scans == 0) return refuse("no frame or no scan", at);
  out.push_back(0xff);
  out.push_back(0xd9);
  plan.rewritten = true;
  plan.passes = scans;
  plan.decoded_bits = components == 1 ? 8 : components == 3 ? 24 : 32;
  // A progressive or multi-scan picture's coefficients are held whole:
  // 64 two-byte values for each block of 8 x 8 pixels of each component.
  if (progressive(frame) || scans > 1) plan.decoder_bytes = uint64_t{plan.width} * plan.height * components * 2;
  return true;
}

}  // namespace ofx::texture
