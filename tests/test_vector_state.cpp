// After each export that can run vector code the upper halves of the ymm
// registers are clean, as the processor itself reports them: XGETBV with
// ECX = 1 gives the state components in use, and bit 2 (AVX) is set from
// the first write of a 256-bit register until vzeroupper. The host's own SSE
// code runs several times slower while it is set. Each case starts clean,
// and first shows that the reading sees a deliberately dirtied state.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#  include <cpuid.h>
#endif

#include "fx.h"
#include "gl_context.h"
#include "texture_images.h"
#include "test_grid.h"
#include "texture_support.h"

namespace {

using fxtest::GLEWTest;
using fxtest::Grid;
using texture_test::held;

#if defined(__x86_64__) || defined(__i386__)
// Written in assembly so that no compiler adds or drops a vzeroupper.
extern "C" void vector_state_dirty() __asm__("vector_state_dirty");
extern "C" void vector_state_clean() __asm__("vector_state_clean");
__asm__(
    ".text\n"
    ".globl vector_state_dirty\n"
    "vector_state_dirty:\n"
    "  vpcmpeqd %ymm0, %ymm0, %ymm0\n"  // all ones in both halves of ymm0
    "  ret\n"
    ".globl vector_state_clean\n"
    "vector_state_clean:\n"
    "  vzeroupper\n"
    "  ret\n");

// Whether this processor has AVX with the system saving its state, and
// reports the components in use.
bool observable() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_AVX) == 0 || (c & bit_OSXSAVE) == 0) return false;
  unsigned lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  if ((lo & 6) != 6 || __get_cpuid_max(0, nullptr) < 0xd) return false;
  __cpuid_count(0xd, 1, a, b, c, d);
  return (a & 4) != 0;  // XGETBV with ECX = 1
}

bool upper_dirty() {
  unsigned lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
  return (lo & 4) != 0;
}
#else
void vector_state_dirty() {}
void vector_state_clean() {}
bool observable() { return false; }
bool upper_dirty() { return false; }
#endif

std::vector<texture_test::Rgba8> picture(int w, int h) {
  std::vector<texture_test::Rgba8> p(size_t(w) * h);
  for (size_t i = 0; i < p.size(); ++i) p[i] = {uint8_t(i * 7), uint8_t(i * 13), uint8_t(i % 3 ? 40 : 0), 255};
  return p;
}

}  // namespace

TEST_F(GLEWTest, VectorExportsLeaveTheUpperVectorStateClean) {
  if (!observable()) GTEST_SKIP() << "this processor cannot report the AVX state in use";
  fx::Texture_InitSystem();
  texture_test::ImageDir dir;
  const Grid grid(40);
  const ofx_handle surface = grid.attach(held(fx::Surface_Make()));
  const ofx_handle entity = held(fx::Entity_Make());
  fx::Entity_Surface(entity, grid.attach(held(fx::Surface_Make())), 0);
  // Widths with a remainder after the 8-pixel steps.
  FIBITMAP *rgb = texture_test::bitmap_of(203, 7, 24, picture(203, 7));
  FIBITMAP *rgba = texture_test::bitmap_of(203, 7, 32, picture(203, 7));
  const std::string png = dir.save(texture_test::bitmap_of(101, 64, 24, picture(101, 64)), FIF_PNG, "load.png");
  const std::string tga = dir.save(texture_test::bitmap_of(64, 33, 32, picture(64, 33)), FIF_TARGA, "load.tga");
  const ofx_handle kind = held(fx::CreateParticle(0));
  for (int i = 0; i < 1000; ++i) fx::part(kind, float(i), 1, 4, 0.5f, -0.25f, 0);

  const struct {
    const char *what;
    std::function<void()> call;
  } cases[] = {
      {"Convert_Bitmap, 24 bits",
       [&] { std::free(reinterpret_cast<void *>(fx::Convert_Bitmap(reinterpret_cast<ofx_handle>(rgb), 203, 7))); }},
      {"Convert_Bitmap, 32 bits",
       [&] { std::free(reinterpret_cast<void *>(fx::Convert_Bitmap(reinterpret_cast<ofx_handle>(rgba), 203, 7))); }},
      {"Texture_Load, PNG", [&] { EXPECT_NE(held(fx::Texture_Load(png.c_str())), 0); }},
      {"Texture_Load, TGA", [&] { EXPECT_NE(held(fx::Texture_Load(tga.c_str())), 0); }},
      {"Surface_GenTangents", [&] { fx::Surface_GenTangents(surface); }},
      {"Entity_GenTangents", [&] { fx::Entity_GenTangents(entity); }},
      {"Particle_Update", [&] { fx::Particle_Update(); }},
  };
  for (const auto &c : cases) {
    vector_state_dirty();
    ASSERT_TRUE(upper_dirty()) << "the reading does not see a dirty state";
    vector_state_clean();
    ASSERT_FALSE(upper_dirty());
    c.call();
    EXPECT_FALSE(upper_dirty()) << c.what;
  }
  FreeImage_Unload(rgb);
  FreeImage_Unload(rgba);
}
