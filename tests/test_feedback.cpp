// Feedback projection in the real driver: points drawn between tForm_Begin
// and tForm_End are read back by index; GL never keeps a released array.
// Also the 3 x 3 product into the scratch point.
#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fx.h"
#include "texture_support.h"  // held(): records stay reachable, as in a host
#include "gl_context.h"
#include "recorder.h"

using fxtest::GLTest;
using rec::call;

namespace {

using texture_test::held;

// Identity matrices on the 256 x 256 test window: x and y in -1 .. 1 land on
// window (x + 1) * 128, depth z on (z + 1) / 2.
void identity_view() {
  glViewport(0, 0, fxtest::kWidth, fxtest::kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

GLint render_mode() {
  GLint mode = 0;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  return mode;
}

struct Win {
  float x, y, z;
  bool operator==(const Win &) const = default;
};

Win record(int i) { return {fx::tForm_X(i), fx::tForm_Y(i), fx::tForm_Z(i)}; }

constexpr Win kA{64, 192, 0.5f};   // point (-0.5, 0.5, 0)
constexpr Win kC{224, 32, 0.75f};  // point (0.75, -0.75, 0.5)

void draw_a() { fx::Render3D_Point(-0.5f, 0.5f, 0); }
void draw_c() { fx::Render3D_Point(0.75f, -0.75f, 0.5f); }

}  // namespace

TEST_F(GLTest, FeedbackRecordsTwoVisiblePoints) {
  identity_view();
  rec::start();
  EXPECT_EQ(fx::tForm_Begin(8, 0), 0);
  EXPECT_EQ(rec::take(), rec::calls({call("glGetIntegerv", GL_RENDER_MODE, rec::ptr),
                                     call("glFeedbackBuffer", 8, GL_3D, rec::ptr), call("glRenderMode", GL_FEEDBACK)}));
  EXPECT_EQ(render_mode(), GL_FEEDBACK);
  draw_a();
  draw_c();
  rec::start();
  EXPECT_EQ(fx::tForm_End(), 8);
  EXPECT_EQ(rec::take(), rec::calls({call("glRenderMode", GL_RENDER)}));
  EXPECT_EQ(render_mode(), GL_RENDER);
  EXPECT_EQ(record(0), kA);
  EXPECT_EQ(record(1), kC);
  // The accessors make no GL call.
  rec::start();
  record(0);
  EXPECT_EQ(rec::take(), rec::calls({}));
}

TEST_F(GLTest, FeedbackSkipsAClippedPointAndTheSecondArgumentDoesNothing) {
  identity_view();
  for (int unused : {0, -7, 123456}) {
    EXPECT_EQ(fx::tForm_Begin(12, unused), 0);
    draw_a();
    fx::Render3D_Point(5, 0, 0);  // outside the view volume
    draw_c();
    EXPECT_EQ(fx::tForm_End(), 8) << unused;
    EXPECT_EQ(record(0), kA);
    EXPECT_EQ(record(1), kC);
  }
}

TEST_F(GLTest, OverflowingBufferStaysReadable) {
  identity_view();
  fx::tForm_Begin(4, 0);
  draw_a();
  draw_c();
  EXPECT_LT(fx::tForm_End(), 0);
  EXPECT_EQ(record(0), kA);
}

TEST_F(GLTest, AccessorsOutsideTheArrayReadZero) {
  identity_view();
  EXPECT_EQ(record(0), (Win{0, 0, 0})) << "before any tForm_Begin";
  fx::tForm_Begin(0, 0);  // no size of 1 or more yet: an array of no floats
  draw_a();
  EXPECT_LT(fx::tForm_End(), 0) << "a point and no room for it";
  EXPECT_EQ(record(0), (Win{0, 0, 0}));
  fx::tForm_Begin(2, 0);  // 8 floats, room for records 0 and 1; GL can record none
  draw_a();
  EXPECT_LT(fx::tForm_End(), 0);
  for (int i : {2, 3, -1, INT32_MIN, INT32_MAX}) EXPECT_EQ(record(i), (Win{0, 0, 0})) << i;
  fx::tForm_Free();
  EXPECT_EQ(record(0), (Win{0, 0, 0})) << "after tForm_Free";
}

// Indices past the recorded points but inside the array read 0.0, whatever
// the heap held before: a block of the array's size is filled and released
// first, where the allocator hands it straight back.
TEST_F(GLTest, EntriesGLDidNotWriteReadZero) {
  identity_view();
  for (int size : {8, 64}) {
    const size_t bytes = 4 * size * sizeof(float);
    float *dirty = static_cast<float *>(std::malloc(bytes));
    ASSERT_NE(dirty, nullptr);
    for (size_t i = 0; i < bytes / sizeof(float); ++i) dirty[i] = 7.0f;
    std::free(dirty);
    fx::tForm_Begin(size, 0);
    draw_a();
    EXPECT_EQ(fx::tForm_End(), 4) << size;
    EXPECT_EQ(record(0), kA) << size;
    for (int i = 1; i < size; ++i) EXPECT_EQ(record(i), (Win{0, 0, 0})) << "size " << size << ", index " << i;
  }
}

TEST_F(GLTest, EndWhileRenderingChangesNothing) {
  identity_view();
  fx::tForm_Begin(8, 0);
  draw_a();
  fx::tForm_End();
  rec::start();
  EXPECT_EQ(fx::tForm_End(), 0);
  EXPECT_EQ(rec::take(), rec::calls({call("glRenderMode", GL_RENDER)}));
  EXPECT_EQ(render_mode(), GL_RENDER);
  EXPECT_EQ(record(0), kA);
}

TEST_F(GLTest, FreeTwiceAndBeginAfterFree) {
  identity_view();
  fx::tForm_Begin(8, 0);
  draw_a();
  fx::tForm_End();
  rec::start();
  fx::tForm_Free();
  EXPECT_EQ(rec::take(), rec::calls({call("glGetIntegerv", GL_RENDER_MODE, rec::ptr)}));
  rec::start();
  fx::tForm_Free();
  EXPECT_EQ(rec::take(), rec::calls({})) << "nothing left to release";
  EXPECT_EQ(fx::tForm_Begin(8, 0), 0);
  draw_c();
  EXPECT_EQ(fx::tForm_End(), 4);
  EXPECT_EQ(record(0), kC);
  fx::tForm_Free();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Without tForm_End in between, GL would go on writing into the array that
// tForm_Begin or tForm_Free releases: both first return GL to render mode.
TEST_F(GLTest, BeginAndFreeInFeedbackModeLeaveItFirst) {
  identity_view();
  fx::tForm_Begin(8, 0);
  draw_a();
  rec::start();
  EXPECT_EQ(fx::tForm_Begin(8, 0), 4) << "what GL reports for leaving feedback mode";
  EXPECT_EQ(rec::take(), rec::calls({call("glGetIntegerv", GL_RENDER_MODE, rec::ptr), call("glRenderMode", GL_RENDER),
                                     call("glFeedbackBuffer", 8, GL_3D, rec::ptr), call("glRenderMode", GL_FEEDBACK)}));
  EXPECT_EQ(render_mode(), GL_FEEDBACK);
  draw_c();
  draw_a();
  EXPECT_EQ(fx::tForm_End(), 8);
  EXPECT_EQ(record(0), kC);
  EXPECT_EQ(record(1), kA);

  fx::tForm_Begin(8, 0);
  rec::start();
  fx::tForm_Free();
  EXPECT_EQ(rec::take(),
            rec::calls({call("glGetIntegerv", GL_RENDER_MODE, rec::ptr), call("glRenderMode", GL_RENDER)}));
  EXPECT_EQ(render_mode(), GL_RENDER);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// GL rejects a negative size and would keep the array just released, and
// entering feedback mode with an empty buffer is an error: with no room GL
// gets the library's one-value sink, and the accessors stay inside the array
// of the earlier size.
TEST_F(GLTest, SizeBelowOneLeavesGLNoReleasedArray) {
  identity_view();
  fx::tForm_Begin(8, 0);
  draw_a();
  fx::tForm_End();
  rec::start();
  fx::tForm_Begin(-5, 0);
  EXPECT_EQ(rec::take(), rec::calls({call("glGetIntegerv", GL_RENDER_MODE, rec::ptr),
                                     call("glFeedbackBuffer", 1, GL_3D, rec::ptr), call("glRenderMode", GL_FEEDBACK)}));
  draw_a();
  draw_c();
  EXPECT_EQ(fx::tForm_End(), -1);
  EXPECT_EQ(record(8), (Win{0, 0, 0})) << "the array still holds 4 x 8 floats";
  fx::tForm_Begin(0, 0);
  EXPECT_EQ(fx::tForm_End(), 0) << "nothing drawn, nothing recorded";
  fx::tForm_Free();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Sizes with no room for a record: feedback mode is entered as for any size,
// anything drawn overflows, the accessors read 0, and GL's error flag stays
// clear (Mesa flags feedback mode entered with an empty buffer).
TEST_F(GLTest, SizeWithoutRoomLeavesNoGLError) {
  identity_view();
  for (int size : {0, -1, INT32_MIN, INT32_MAX, INT32_MAX / 4 + 1}) {
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(fx::tForm_Begin(size, 0), 0) << size;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << size;
    EXPECT_EQ(render_mode(), GL_FEEDBACK) << size;
    draw_a();
    EXPECT_EQ(fx::tForm_End(), -1) << size;
    EXPECT_EQ(record(0), (Win{0, 0, 0})) << size;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << size;
  }
  // A size with room afterwards records as usual.
  EXPECT_EQ(fx::tForm_Begin(8, 0), 0);
  draw_c();
  EXPECT_EQ(fx::tForm_End(), 4);
  EXPECT_EQ(record(0), kC);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLTest, TFormPointChangesNothing) {
  identity_view();
  fx::tForm_Begin(8, 0);
  draw_a();
  fx::tForm_End();
  rec::start();
  fx::tForm_Point(1, 2, 3, 4, 5);
  EXPECT_EQ(rec::take(), rec::calls({}));
  EXPECT_EQ(record(0), kA);
}

namespace {

struct V3 {
  float x, y, z;
  bool operator==(const V3 &) const = default;
};

ofx_handle h(const void *p) { return reinterpret_cast<ofx_handle>(p); }

}  // namespace

TEST(Feedback, PointIBeforeTextureInitSystemWritesNothing) {
  const V3 v{1, 2, 3};
  const float m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  EXPECT_EQ(fx::tForm_PointI(h(&v), h(m)), h(&v));
  EXPECT_EQ(v, (V3{1, 2, 3}));
}

TEST(Feedback, PointIMultipliesIntoTheScratchPoint) {
  V3 *scratch = reinterpret_cast<V3 *>(held(fx::Texture_InitSystem()));
  ASSERT_NE(scratch, nullptr);
  struct Case {
    const char *what;
    V3 v;
    float m[9];
    V3 expected;
  };
  const Case cases[] = {
      {"identity copies", {1.5f, -2, 3e7f}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1.5f, -2, 3e7f}},
      {"quarter turn about z", {1, 2, 3}, {0, 1, 0, -1, 0, 0, 0, 0, 1}, {-2, 1, 3}},
      // Column by column: x = 1*2 + 4*3 + 7*5, y = 2*2 + 5*3 + 8*5, z = 3*2 + 6*3 + 9*5.
      {"every element in its place", {2, 3, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {49, 59, 69}},
      // In floats 2^24 + 1 rounds back to 2^24; the double sum keeps the 1.
      {"sums in double", {16777216, 1, 1}, {1, 0, 0, 1, 0, 0, -16777216, 0, 0}, {1, 0, 0}},
      // (1e17 - 1e17) + 1, not 1e17 + (-1e17 + 1).
      {"sums in the order written", {1e17f, 1e17f, 1}, {1, 0, 0, -1, 0, 0, 1, 0, 0}, {1, 0, 0}},
  };
  for (const auto &c : cases) {
    *scratch = {9, 9, 9};
    EXPECT_EQ(fx::tForm_PointI(h(&c.v), h(c.m)), h(&c.v)) << c.what;
    EXPECT_EQ(*scratch, c.expected) << c.what;
  }
  // The scratch point itself as the vector: every component from the old values.
  *scratch = {1, 2, 3};
  const float turn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  EXPECT_EQ(fx::tForm_PointI(h(scratch), h(turn)), h(scratch));
  EXPECT_EQ(*scratch, (V3{-2, 1, 3}));

  // A repeated Texture_InitSystem gives the product a new place to go.
  V3 *second = reinterpret_cast<V3 *>(held(fx::Texture_InitSystem()));
  ASSERT_NE(second, scratch);
  const V3 v{4, 5, 6};
  fx::tForm_PointI(h(&v), h(turn));
  EXPECT_EQ(*second, (V3{-5, 4, 6}));
  EXPECT_EQ(*scratch, (V3{-2, 1, 3}));
}
