// Files a host did not make: things that are not regular files, and the
// damaged files that once hung, threw through the export or read past their
// end inside FreeImage's decoders (those of TARGA and WBMP: their family
// tests; pictures named as another format: test_image_table.cpp).
// Each gives 0 with no GL texture made; textures GL cannot hold are never
// reported as made, and without a current context nothing loads.
#ifdef _WIN32
#  include <windows.h>  // before GLEW, as the WGL window does
#endif
#include <GL/glew.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "image_bytes.h"
#include "recorder.h"
#include "refusal.h"
#include "texture_images.h"
#include "texture_support.h"

// X11's macros stay out of the other headers.
#ifndef _WIN32
#  include <GL/glx.h>
#  include <sys/resource.h>
#  include <sys/stat.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#  define HOSTILE_TEST_LSAN 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define HOSTILE_TEST_LSAN 1
#  endif
#endif
#ifdef HOSTILE_TEST_LSAN
#  include <sanitizer/lsan_interface.h>
#endif

using fxtest::GLTest;
using rec::call;
using namespace texture_test;

namespace {

using Bytes = fxtest::File;
using fxtest::put;
using fxtest::put_be16;
using fxtest::put_be32;
using fxtest::put_le16;
using fxtest::put_le32;
using fxtest::put_zeros;
using fxtest::write_file;

// A PSD header and empty colour-mode, resource and layer sections around
// `resources`, then uncompressed image data of `data` bytes.
Bytes psd(uint32_t width, uint32_t height, const Bytes &resources, size_t data) {
  Bytes b;
  put(b, "8BPS");
  put_be16(b, 1);
  put_zeros(b, 6);
  put_be16(b, 3);  // channels
  put_be32(b, height);
  put_be32(b, width);
  put_be16(b, 8);  // bits a channel
  put_be16(b, 3);  // RGB
  put_be32(b, 0);
  put_be32(b, static_cast<uint32_t>(resources.size()));
  b.insert(b.end(), resources.begin(), resources.end());
  put_be32(b, 0);
  put_be16(b, 0);  // raw
  put_zeros(b, data);
  return b;
}

Bytes dds_dxt1(uint32_t width, uint32_t height, size_t blocks) {
  Bytes b;
  put(b, "DDS ");
  put_le32(b, 124);
  put_le32(b, 0x1007);  // caps, height, width, pixel format
  put_le32(b, height);
  put_le32(b, width);
  put_zeros(b, 4 * 2 + 44);
  put_le32(b, 32);
  put_le32(b, 0x4);  // four-character code
  put(b, "DXT1");
  put_zeros(b, 128 - b.size());
  put_zeros(b, blocks * 8);
  return b;
}

struct Hostile {
  const char *name;  // file name, which gives the format
  Bytes bytes;
};

// A 1 x 1 PSD whose raw thumbnail declares rows far wider than its data.
Bytes psd_with_damaged_thumbnail() {
  Bytes thumb;
  for (uint32_t v : {0u, 1u, 1u, 100000u, 0u, 0u}) put_be32(thumb, v);
  put_be16(thumb, 24);
  put_be16(thumb, 1);
  put_zeros(thumb, 16);
  Bytes res;
  put(res, "8BIM");
  put_be16(res, 1036);
  put_zeros(res, 2);  // empty name, padded
  put_be32(res, static_cast<uint32_t>(thumb.size()));
  res.insert(res.end(), thumb.begin(), thumb.end());
  Bytes b = psd(1, 1, res, 0);
  b.insert(b.end(), {200, 100, 50});  // one pixel, a channel at a time
  return b;
}

std::vector<Hostile> hostile_files() {
  std::vector<Hostile> files;
  // PSD: 30000 x 30000 with no pixels (once decoded whole, 2.7 GB, before
  // its size was refused).
  files.push_back({"huge.psd", psd(30000, 30000, {}, 0)});
  // ICO whose bitmap declares 256 x 256 at 32 bits in 16 bytes.
  {
    Bytes b;
    put_le16(b, 0);
    put_le16(b, 1);
    put_le16(b, 1);
    b.insert(b.end(), {0, 0, 0, 0});
    put_le16(b, 1);
    put_le16(b, 32);
    put_le32(b, 40 + 16);
    put_le32(b, 22);
    for (uint32_t v : {40u, 256u, 512u}) put_le32(b, v);
    put_le16(b, 1);
    put_le16(b, 32);
    put_zeros(b, 24 + 16);
    files.push_back({"short.ico", b});
  }
  // PCX whose plane line is shorter than its window.
  {
    Bytes b = {10, 5, 1, 8};
    for (uint32_t v : {0u, 0u, 999u, 0u}) put_le16(b, v);
    put_zeros(b, 65 - b.size());
    b.push_back(3);
    put_le16(b, 1);
    put_zeros(b, 128 - b.size());
    for (int i = 0; i < 8; ++i) b.insert(b.end(), {0xc1, 0x10});
    files.push_back({"short_line.pcx", b});
  }
  // DDS whose width does not fit 31 bits: FreeImage threw
  // std::bad_array_new_length from inside its decoder.
  files.push_back({"wide.dds", dds_dxt1(0xfffffff0u, 4, 1)});
  files.push_back({"cut.dds", dds_dxt1(64, 64, 3)});
  return files;
}

// A valid PNG file, and its bytes.
Bytes png_bytes(const ImageDir &dir) {
  const std::string file = dir.save(bitmap_of(2, 1, 24, {{200, 10, 10, 255}, {10, 200, 10, 255}}), FIF_PNG, "ok.png");
  return fxtest::read_file(file);
}

// A PNG whose header declares width x height and whose one IDAT chunk holds
// a few compressed bytes: what the file says, not what it can hold.
Bytes png_declaring(uint32_t width, uint32_t height) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto chunk = [&b](const char *type, const Bytes &data) {
    put_be32(b, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    b.insert(b.end(), body.begin(), body.end());
    put_be32(b, FreeImage_ZLibCRC32(0, body.data(), static_cast<DWORD>(body.size())));
  };
  Bytes ihdr;
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk("IHDR", ihdr);
  Bytes raw((1 + 64 * 3) * 8, 0), packed(4096);  // filter bytes and rows of a 64 x 8 picture
  const DWORD n = FreeImage_ZLibCompress(packed.data(), static_cast<DWORD>(packed.size()), raw.data(),
                                         static_cast<DWORD>(raw.size()));
  packed.resize(n);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return b;
}

bool gl_context_current() {
#ifdef _WIN32
  return wglGetCurrentContext() != nullptr;
#else
  return glXGetCurrentContext() != nullptr;
#endif
}

}  // namespace

TEST_F(GLTest, DamagedFilesOfTheFragileFormatsGiveZeroAndNoTexture) {
  fx::Texture_InitSystem();
  ImageDir dir;
  for (const Hostile &h : hostile_files()) {
    const std::string file = dir.path(h.name);
    write_file(file, h.bytes);
    // Refused by the format's check on their bytes alone, before GL is asked anything.
    EXPECT_TRUE(refusal_test::refused(file, h.bytes));
  }
#ifdef HOSTILE_TEST_LSAN
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "see the leak report above";
#endif
}

// Blocks that make no pixel (thumbnails, Exif, comments) are dropped before
// the decoder sees the file: damage in them no longer matters.
TEST_F(GLTest, DamageInBlocksThatMakeNoPixelDoesNotStopTheLoad) {
  fx::Texture_InitSystem();
  ImageDir dir;
  const std::string file = dir.path("thumbnail.psd");
  write_file(file, psd_with_damaged_thumbnail());
  const ofx_handle t = held(fx::Texture_Load(file.c_str()));
  ASSERT_NE(t, 0);
  EXPECT_EQ(fx::Texture_Width(t), 1);
  EXPECT_EQ(fx::Texture_PickRed(t, 0, 0), 200);
  EXPECT_EQ(fx::Texture_PickGreen(t, 0, 0), 100);
  EXPECT_EQ(fx::Texture_PickBlue(t, 0, 0), 50);
}

TEST_F(GLTest, OnlyRegularFilesAreRead) {
  fx::Texture_InitSystem();
  ImageDir dir;
  const std::string folder = dir.path("folder.png");
  std::filesystem::create_directory(folder);
  std::vector<std::string> names = {folder};
#ifdef _WIN32
  names.push_back("NUL.png");  // the null device, whatever the extension
#endif
#ifndef _WIN32
  // Opening a FIFO for reading waits for a writer unless it is opened without
  // blocking: this returns at once or the test hangs.
  const std::string fifo = dir.path("fifo.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  names.push_back(fifo);
  if (std::filesystem::exists("/dev/null")) {
    // A device behind a name with an image extension.
    const std::string link = dir.path("null.png");
    std::filesystem::create_symlink("/dev/null", link);
    names.push_back(link);
  }
#endif
  const std::string empty = dir.path("empty.png");
  write_file(empty, {});
  names.push_back(empty);
  for (const std::string &name : names) {
    rec::start();
    EXPECT_EQ(fx::Texture_Load(name.c_str()), 0) << name;
    EXPECT_EQ(rec::take(), rec::Calls{}) << name;
  }
  // A symbolic link to a regular file is a regular file once opened.
#ifndef _WIN32
  const Bytes png = png_bytes(dir);
  const std::string target = dir.path("target.png"), link = dir.path("link.png");
  write_file(target, png);
  std::filesystem::create_symlink(target, link);
  EXPECT_NE(held(fx::Texture_Load(link.c_str())), 0);
#endif
}

// A header declaring more than GL can hold is refused from the header alone:
// nothing is decoded, so the process never holds the 2.7 GB such a picture
// takes, and no texture is made.
TEST_F(GLTest, DeclaredSizesBeyondGLAreRefusedBeforeDecoding) {
  fx::Texture_InitSystem();
  ImageDir dir;
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  ASSERT_LT(max, 30000);
  const std::string file = dir.path("declares_30000.png");
  write_file(file, png_declaring(30000, 30000));
#ifndef _WIN32
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
#endif
  rec::start();
  EXPECT_EQ(fx::Texture_Load(file.c_str()), 0);
  // Refused by the size check (after asking GL its maximum) or before it by
  // the PNG check, since the data holds far fewer rows than declared.
  const rec::Calls calls = rec::take();
  EXPECT_TRUE(calls.empty() || calls == rec::calls({call("glGetIntegerv", GL_MAX_TEXTURE_SIZE, rec::ptr)}))
      << ::testing::PrintToString(calls);
#ifndef _WIN32
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "peak resident KB grew while refusing";
#endif
  // The same file with a size GL holds loads: a black picture.
  const std::string small = dir.path("declares_64.png");
  write_file(small, png_declaring(64, 8));
  const ofx_handle t = held(fx::Texture_Load(small.c_str()));
  ASSERT_NE(t, 0);
  EXPECT_EQ(fx::Texture_Width(t), 64);
}

// The width GL reports for a texture's level 0 (texture 0 is bound after).
static GLint level0_width(ofx_handle t) {
  glBindTexture(GL_TEXTURE_2D, record(t).glTexture);
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glBindTexture(GL_TEXTURE_2D, 0);
  return width;
}

TEST_F(GLTest, Create2DRefusesSizesBeyondGLWithoutMakingATexture) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  ASSERT_GT(max, 0);
  struct Size {
    float w, h;
  };
  for (const Size s : {Size{20000, 1}, Size{1, 20000}, Size{float(max + 1), 1}, Size{float(max + 1), float(max + 1)}}) {
    rec::start();
    EXPECT_EQ(fx::Texture_Create2D(s.w, s.h), 0) << s.w << " x " << s.h;
    EXPECT_EQ(rec::take(), rec::calls({call("glGetIntegerv", GL_MAX_TEXTURE_SIZE, rec::ptr)})) << s.w << " x " << s.h;
  }
  // The largest size GL takes along one side still makes a texture GL holds.
  const ofx_handle wide = held(fx::Texture_Create2D(float(max), 1));
  ASSERT_NE(wide, 0);
  EXPECT_EQ(level0_width(wide), max);
  EXPECT_NE(held(fx::Texture_Create2D(1, float(max))), 0) << "and along the other";
}

// max x max RGBA is 1 GiB on llvmpipe. In the 32-bit lane the client copy
// cannot be allocated (wine's 2 GB address space has no block of 512 MB or
// more), so no handle comes back; where it fits, GL holds what the handle
// claims.
TEST_F(GLTest, Create2DNeverReturnsATextureGLDoesNotHold) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  const ofx_handle t = fx::Texture_Create2D(float(max), float(max));
  if constexpr (sizeof(void *) == 4) {
    EXPECT_EQ(t, 0);
  } else if (t != 0) {
    held(t);
    EXPECT_EQ(level0_width(t), max);
  }
}

// A process that never makes a context current: nothing loads or is created,
// and GL is asked only the one query that tells.
TEST(ImageWithoutContext, LoadAndCreate2DGiveZero) {
  ASSERT_FALSE(gl_context_current());
  fx::Texture_InitSystem();
  ImageDir dir;
  const Bytes png = png_bytes(dir);
  const std::string file = dir.path("picture.png");
  write_file(file, png);
  rec::start();
  EXPECT_EQ(fx::Texture_Load(file.c_str()), 0);
  EXPECT_EQ(fx::Texture_LoadAdv(file.c_str(), 0), 0);
  EXPECT_EQ(fx::Texture_Create2D(4, 4), 0);
  EXPECT_EQ(fx::Texture_Create2D(0, 0), 0) << "not even an empty texture";
  const rec::Calls calls = rec::take();
  EXPECT_EQ(calls, rec::Calls(4, call("glGetIntegerv", GL_MAX_TEXTURE_SIZE, rec::ptr)));
}
