// Image file names beyond ASCII. A UTF-8 name in any script loads on both
// platforms (on Windows, once the name is not found in the ANSI code page);
// on Windows a name in the ANSI code page loads as before.
#ifdef _WIN32
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#endif

#include <FreeImage.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "texture_images.h"
#include "texture_support.h"

using fxtest::GLTest;
using texture_test::ImageDir;

namespace {

using File = std::vector<uint8_t>;

void put32be(File &b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void chunk(File &b, const char *type, const File &data) {
  put32be(b, uint32_t(data.size()));
  const size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  put32be(b, uint32_t(crc32(0, b.data() + start, uInt(data.size() + 4))));
}

// A 2 x 1 RGB PNG: red on the left, blue on the right.
File two_pixels() {
  File ihdr;
  put32be(ihdr, 2);
  put32be(ihdr, 1);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  const File row = {0, 255, 0, 0, 0, 0, 255};
  File packed(compressBound(uLong(row.size())));
  uLongf n = uLongf(packed.size());
  compress(packed.data(), &n, row.data(), uLong(row.size()));
  packed.resize(n);
  File b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  chunk(b, "IHDR", ihdr);
  chunk(b, "IDAT", packed);
  chunk(b, "IEND", {});
  return b;
}

void write(const std::filesystem::path &path, const File &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_TRUE(out.good()) << path.string();
}

// The picture turned by 180 degrees: blue first, then red.
void expect_two_pixels(ofx_handle t, const std::string &what) {
  ASSERT_NE(t, 0) << what;
  EXPECT_EQ(fx::Texture_Width(t), 2) << what;
  EXPECT_EQ(fx::Texture_PickBlue(t, 0, 0), 255) << what;
  EXPECT_EQ(fx::Texture_PickRed(t, 1, 0), 255) << what;
}

std::string utf8(const std::u8string &s) { return std::string(s.begin(), s.end()); }

}  // namespace

using ImageFileNames = GLTest;

TEST_F(ImageFileNames, Utf8NamesInAnyScriptLoad) {
  ImageDir dir;
  const std::filesystem::path base(dir.path(""));
  for (const std::u8string name : {u8"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.png",  // Greek
                                   u8"\u6f22\u5b57\u30c6\u30af\u30b9\u30c1\u30e3.png",        // CJK
                                   u8"caf\u00e9.png"}) {
    const std::filesystem::path path = base / std::filesystem::path(name);
    write(path, two_pixels());
    expect_two_pixels(fxtest::held(fx::Texture_Load(utf8(path.u8string()).c_str())), utf8(name));
  }
  // A name that is not valid UTF-8 and names no file stays refused.
  EXPECT_EQ(fx::Texture_Load((utf8(base.u8string()) + "/\xff\xfe.png").c_str()), 0);
}

#ifdef _WIN32
TEST_F(ImageFileNames, AnsiNamesStillLoad) {
  ImageDir dir;
  const std::wstring wide = L"\u00e9t\u00e9.png";  // in every Western code page
  char ansi[64] = {};
  BOOL lossy = FALSE;
  ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi, sizeof ansi, nullptr, &lossy), 0);
  ASSERT_FALSE(lossy) << "code page " << GetACP();
  const std::filesystem::path base(dir.path(""));
  write(base / std::filesystem::path(wide), two_pixels());
  expect_two_pixels(fxtest::held(fx::Texture_Load((dir.path("") + "\\" + ansi).c_str())), "ANSI name");
}
#endif
