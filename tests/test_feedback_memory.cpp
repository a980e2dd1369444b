// Memory over many frames of the projection pattern the reference documents:
// a feedback bracket per frame whose points come from a client array,
// followed by a long immediate-mode primitive. Mesa (22.3) keeps a reference
// to the immediate-mode vertex buffer of every draw made in feedback mode, so
// the same bracket with glBegin/glEnd points (Render3D_Point) would leave one
// 512 KB buffer behind each frame once the long primitive refills it.
#include <GL/glew.h>

#include <cstdio>

#if defined(__GLIBC__)
#  include <malloc.h>
#endif

#include "fx.h"
#include "gl_context.h"

using fxtest::GLTest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapMeansSomething = false;  // the sanitizer's allocator, not malloc's, holds the heap
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
constexpr bool kHeapMeansSomething = false;
#  else
constexpr bool kHeapMeansSomething = true;
#  endif
#else
constexpr bool kHeapMeansSomething = true;
#endif

// The heap in use as malloc counts it, in kilobytes (chunks in use and
// mappings of their own; the driver's vertex buffers are among them), -1
// without glibc. Resident memory would also step with the allocator's arenas
// and with what the rest of the machine makes the kernel do.
long heap_kb() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  const struct mallinfo2 m = mallinfo2();
  return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
#else
  return -1;
#endif
}

// One frame: two points projected, then 99,999 vertices (more than the
// driver's 512 KB immediate-mode buffer holds) as one triangle list.
void frame() {
  static const float points[6] = {-0.5f, 0.5f, 0, 0.75f, -0.75f, 0.5f};
  fx::tForm_Begin(8, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, points);
  glDrawArrays(GL_POINTS, 0, 2);
  glDisableClientState(GL_VERTEX_ARRAY);
  EXPECT_EQ(fx::tForm_End(), 8);
  fx::Render_Begin();
  for (int i = 0; i < 99999; ++i) fx::Render3D_PointFast((i % 1000) * 0.002f - 1, (i / 1000) * 0.02f - 1, 0);
  fx::Render_End();
  glFinish();
}

}  // namespace

TEST_F(GLTest, ProjectionEveryFrameKeepsMemoryFlat) {
  if (!kHeapMeansSomething) GTEST_SKIP() << "malloc does not hold the heap under AddressSanitizer";
  if (heap_kb() < 0) GTEST_SKIP() << "no mallinfo2";
  glViewport(0, 0, fxtest::kWidth, fxtest::kHeight);
  long at[4] = {};
  for (int f = 0; f <= 300; ++f) {
    if (f % 100 == 0) at[f / 100] = heap_kb();
    frame();
    if (HasFailure()) return;
  }
  // The records are those of the same points drawn with Render3D_Point.
  EXPECT_EQ(fx::tForm_X(0), 64.0f);
  EXPECT_EQ(fx::tForm_Y(1), 32.0f);
  EXPECT_EQ(fx::tForm_Z(1), 0.75f);
  // A buffer left behind per frame would add about 50 MB every 100 frames.
  constexpr long kBoundKb = 4096;
  EXPECT_LT(at[2] - at[1], kBoundKb) << "frames 100-200, from " << at[1] << " kB";
  EXPECT_LT(at[3] - at[2], kBoundKb) << "frames 200-300, from " << at[2] << " kB";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
