// Image input as FreeImage hands it over: every bit depth it returns for PNG,
// BMP and TGA, 1 x 1 and very wide pictures, and truncated and corrupted
// files. Texture_Load either gives 0 or a texture of the bitmap's size whose
// picks read the bitmap's colours and 0 outside it; nothing stays allocated
// but the texture itself.
#include <FreeImage.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "image_bytes.h"
#include "texture_images.h"
#include "texture_support.h"
#include "test_pictures.h"

#if defined(__SANITIZE_ADDRESS__)
#  define IMAGE_TEST_LSAN 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define IMAGE_TEST_LSAN 1
#  endif
#endif
#ifdef IMAGE_TEST_LSAN
#  include <sanitizer/lsan_interface.h>
#endif

using fxtest::GLTest;
using texture_test::held;
using texture_test::ImageDir;

namespace {

struct Format {
  FREE_IMAGE_FORMAT fif;
  const char *ext;
};
const Format kFormats[] = {{FIF_PNG, "png"}, {FIF_BMP, "bmp"}, {FIF_TARGA, "tga"}};

bool can_save(const Format &f, FIBITMAP *dib) {
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
  return type == FIT_BITMAP ? FreeImage_FIFSupportsExportBPP(f.fif, static_cast<int>(FreeImage_GetBPP(dib)))
                            : FreeImage_FIFSupportsExportType(f.fif, type);
}

// What FreeImage itself makes of a file, as 32-bit colours (null when it
// returns no bitmap or cannot give one in 32 bits).
FIBITMAP *reference(const std::string &file) {
  FIBITMAP *dib = FreeImage_Load(FreeImage_GetFIFFromFilename(file.c_str()), file.c_str(), 0);
  if (dib == nullptr) return nullptr;
  // 16-bit greys by their top 8 bits, as 16-bit colours already are; never
  // FreeImage's stretch from a picture's own minimum to its maximum.
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
  FIBITMAP *standard = type == FIT_BITMAP   ? nullptr
                       : type == FIT_UINT16 ? FreeImage_ConvertTo8Bits(dib)
                                            : FreeImage_ConvertToStandardType(dib, TRUE);
  FIBITMAP *rgba = FreeImage_ConvertTo32Bits(standard ? standard : dib);
  if (standard) FreeImage_Unload(standard);
  FreeImage_Unload(dib);
  return rgba;
}

// Checks a loaded texture against FreeImage's reading of the same file: the
// size, 0 for every pick just outside the picture and, with `colours`, each
// pixel turned by 180 degrees. Returns how many pixels differed.
int compare(ofx_handle t, FIBITMAP *ref, const std::string &what, bool colours = true) {
  const int w = static_cast<int>(FreeImage_GetWidth(ref)), h = static_cast<int>(FreeImage_GetHeight(ref));
  EXPECT_EQ(fx::Texture_Width(t), w) << what;
  EXPECT_EQ(fx::Texture_Height(t), h) << what;
  int wrong = 0;
  for (int y = 0; y < h && colours; ++y)
    for (int x = 0; x < w; ++x) {
      RGBQUAD c{};
      FreeImage_GetPixelColor(ref, static_cast<unsigned>(w - 1 - x), static_cast<unsigned>(h - 1 - y), &c);
      wrong += fx::Texture_PickRed(t, x, y) != c.rgbRed || fx::Texture_PickGreen(t, x, y) != c.rgbGreen ||
               fx::Texture_PickBlue(t, x, y) != c.rgbBlue;
    }
  const int outside[][2] = {{-1, 0}, {w, 0}, {0, -1}, {0, h}, {w, h}, {-1, h - 1}, {INT32_MIN, 0}, {0, INT32_MAX}};
  for (const auto &p : outside)
    EXPECT_EQ(
        fx::Texture_PickRed(t, p[0], p[1]) | fx::Texture_PickGreen(t, p[0], p[1]) | fx::Texture_PickBlue(t, p[0], p[1]),
        0)
        << what << " at (" << p[0] << ", " << p[1] << ")";
  return wrong;
}

using fxtest::read_file;
using fxtest::write_file;

// Whole files of every depth and format, and the same with bytes cut off or
// overwritten.
struct Files {
  std::vector<std::string> whole, damaged;
};

Files make_files(const ImageDir &dir) {
  Files f;
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{1, 1}, Size{5, 3}, Size{4096, 1}}) {
    FIBITMAP *base = fxtest::test_picture(s.w, s.h);
    for (const fxtest::Depth &d : fxtest::kDepths) {
      FIBITMAP *dib = d.make(base);
      if (dib == nullptr) continue;
      for (const Format &fmt : kFormats) {
        if (!can_save(fmt, dib)) continue;
        std::string name = std::string(d.name) + "_" + std::to_string(s.w) + "x" + std::to_string(s.h) + "." + fmt.ext;
        for (char &c : name) c = c == ' ' ? '_' : c;
        const std::string path = dir.path(name);
        if (!FreeImage_Save(fmt.fif, dib, path.c_str(), 0)) continue;
        f.whole.push_back(path);
        if (s.w != 5) continue;
        const std::vector<unsigned char> bytes = read_file(path);
        const size_t n = bytes.size();
        // FreeImage's BMP and TGA readers take a short header as read, with
        // whatever memory holds for the rest: a picture of random size, up to
        // gigabytes. Their cuts keep the header (and a BMP's palette).
        const size_t header = fmt.fif == FIF_PNG ? 0 : fmt.fif == FIF_BMP ? 54 + 4 * 16 : 18;
        for (size_t cut : {size_t{1}, size_t{14}, size_t{20}, n / 3, n / 2, n - 1}) {
          if (cut >= n || cut < header) continue;
          const std::string p = dir.path("cut" + std::to_string(cut) + "_" + name);
          write_file(p, {bytes.begin(), bytes.begin() + static_cast<long>(cut)});
          f.damaged.push_back(p);
        }
        for (size_t at : {size_t{0}, size_t{10}, size_t{16}, n / 2}) {
          std::vector<unsigned char> bad = bytes;
          for (size_t i = at; i < at + 12 && i < n; ++i) bad[i] = static_cast<unsigned char>(bad[i] ^ (0xA5 + i));
          const std::string p = dir.path("flip" + std::to_string(at) + "_" + name);
          write_file(p, bad);
          f.damaged.push_back(p);
        }
      }
      FreeImage_Unload(dib);
    }
    FreeImage_Unload(base);
  }
  return f;
}

}  // namespace

TEST_F(GLTest, EveryDepthFreeImageReturnsLoadsWithItsColours) {
  fx::Texture_InitSystem();
  ImageDir dir;
  const Files files = make_files(dir);
  ASSERT_GE(files.whole.size(), 40u);  // every depth in at least one of the three formats
  int depths_seen = 0;
  for (const std::string &file : files.whole) {
    FIBITMAP *ref = reference(file);
    ASSERT_NE(ref, nullptr) << file;  // FreeImage reads back what it wrote
    const ofx_handle t = held(fx::Texture_Load(file.c_str()));
    ASSERT_NE(t, 0) << file;
    EXPECT_EQ(compare(t, ref, file), 0) << file;
    FreeImage_Unload(ref);
    ++depths_seen;
  }
  EXPECT_GT(depths_seen, 0);
}

TEST_F(GLTest, TruncatedAndCorruptedFilesGiveZeroOrATextureOfWhatFreeImageReads) {
  fx::Texture_InitSystem();
  ImageDir dir;
  const Files files = make_files(dir);
  ASSERT_GE(files.damaged.size(), 60u);
  int loaded = 0, refused = 0;
  for (const std::string &file : files.damaged) {
    FIBITMAP *ref = reference(file);
    const ofx_handle t = held(fx::Texture_Load(file.c_str()));
    if (t == 0) {
      ++refused;
    } else {
      ++loaded;
      ASSERT_NE(ref, nullptr) << file << ": a texture where FreeImage reads no picture";
      // What FreeImage fills in for the missing part of a cut file differs
      // from one decode to the next; the size and the bounds do not.
      compare(t, ref, file, false);
    }
    if (ref) FreeImage_Unload(ref);
  }
  // Both outcomes occur: the set is not all harmless or all fatal.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

// Loading, refusing and converting leave nothing behind but the textures the
// host holds: FreeImage's decoded bitmaps and conversion copies are released.
TEST_F(GLTest, LoadingLeavesNothingAllocatedButTheTextures) {
#ifndef IMAGE_TEST_LSAN
  GTEST_SKIP() << "needs LeakSanitizer (the sanitizer build)";
#else
  fx::Texture_InitSystem();
  ImageDir dir;
  const Files files = make_files(dir);
  for (const auto *list : {&files.whole, &files.damaged})
    for (const std::string &file : *list) {
      held(fx::Texture_Load(file.c_str()));
      held(fx::Texture_LoadAdv(file.c_str(), 1));
    }
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "see the leak report above";
#endif
}
