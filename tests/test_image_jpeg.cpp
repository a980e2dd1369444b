// JPEG segments with stray bytes before their markers, which libjpeg skips
// with a warning. The picture is two flat 8 x 8 blocks of grey written by
// FreeImage's encoder at its finest quality (every quantiser 1): a flat
// block is its DC coefficient alone and decodes to its own level under any
// IDCT, so the expected pixels are the levels written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using fxtest::GLTest;
using namespace image_cases;

namespace {

File two_blocks() {
  FIBITMAP *dib = FreeImage_Allocate(16, 8, 8);
  RGBQUAD *palette = FreeImage_GetPalette(dib);
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) FreeImage_GetScanLine(dib, y)[x] = x < 8 ? 60 : 200;
  FIMEMORY *memory = FreeImage_OpenMemory();
  EXPECT_TRUE(FreeImage_SaveToMemory(FIF_JPEG, dib, memory, JPEG_QUALITYSUPERB | JPEG_BASELINE));
  FreeImage_Unload(dib);
  BYTE *data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  File out(data, data + size);
  FreeImage_CloseMemory(memory);
  return out;
}

// The file with `stray` inserted before the first marker `marker`.
File with_stray(const File &jpeg, uint8_t marker, const File &stray) {
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xff && jpeg[i + 1] == marker) {
      File out(jpeg.begin(), jpeg.begin() + long(i));
      put(out, stray);
      out.insert(out.end(), jpeg.begin() + long(i), jpeg.end());
      return out;
    }
  ADD_FAILURE() << "no marker " << int(marker);
  return jpeg;
}

}  // namespace

// Stray bytes between segments (before a table, the frame, a scan or the
// end) are skipped as libjpeg skips them, 0xff 0x00 among them; before an
// unknown marker the file stays refused, and so does a file with nothing
// but stray bytes after its last segment.
TEST_F(GLTest, ImageJpegStrayBytesBeforeAMarkerAreSkipped) {
  const File jpeg = two_blocks();
  const Picture levels = picture(16, 8, [](int x, int) {
    const uint8_t v = x < 8 ? 60 : 200;
    return Rgb{v, v, v};
  });
  File unknown = jpeg;
  unknown.insert(unknown.begin() + 2, {'x', 0xff, 0x01});  // TEM, which libjpeg does not take here
  File no_end = jpeg;
  no_end.resize(no_end.size() - 2);
  put(no_end, File{1, 2, 3});
  expect_loads({
      {"clean.jpg", jpeg, levels},
      {"before_dqt.jpg", with_stray(jpeg, 0xdb, {1, 2, 3}), levels},
      {"before_sof.jpg", with_stray(jpeg, 0xc0, {0x00}), levels},
      {"before_dht.jpg", with_stray(jpeg, 0xc4, {0xff, 0x00, 0x7f}), levels},
      {"before_sos.jpg", with_stray(jpeg, 0xda, {0x55, 0xaa, 0xff, 0x00, 0x10}), levels},
      {"before_an_unknown_marker.jpg", unknown, {}},
      {"stray_bytes_and_no_end.jpg", no_end, {}},
  });
  // The decoder gets the segments alone.
  ofx::texture::Plan clean, stray;
  ASSERT_TRUE(plans(FIF_JPEG, jpeg, clean));
  ASSERT_TRUE(plans(FIF_JPEG, with_stray(jpeg, 0xdb, {1, 2, 3}), stray));
  EXPECT_EQ(stray.bytes, clean.bytes);
}
