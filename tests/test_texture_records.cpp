// Texture records: defaults, setters and getters, empty textures, copying from
// the frame buffer, re-sending client pixels and reading single channels.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "recorder.h"
#include "texture_images.h"
#include "texture_support.h"

using fxtest::GLTest;
using rec::call;
using namespace texture_test;

namespace {

// Leaves the texture bound to GL_TEXTURE_2D, so a test that checks for an unbound target has to do
// that before calling this.
GLint internal_format(GLuint name) {
  GLint v = 0;
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &v);
  return v;
}

// glClear ignores the viewport but obeys the scissor box, which makes a scissored clear a way to
// paint a rectangle without drawing. Coordinates are GL's, with y counted from the bottom. The
// clear colour stays changed afterwards and the scissor test ends up off.
void fill(int x, int y, int w, int h, float r, float g, float b) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// Something bound and enabled that the operation must leave behind.
void bind_something() {
  // Without this the target could already be unbound and disabled, and expect_unbound_and_disabled
  // would pass even if the operation had cleaned up nothing.
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, gl_texture());
}

void expect_unbound_and_disabled(const char *what) {
  EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), 0) << what;
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << what;
}

}  // namespace

TEST(TextureRecord, MakeSetsTheDefaultsWithoutAContextOrGLCall) {
  rec::start();
  const ofx_handle t = held(fx::Texture_Make(7, 16, 32));
  EXPECT_EQ(rec::take(), rec::Calls{});
  // Everything below reads through the handle, so a zero has to end the test here.
  ASSERT_NE(t, 0);
  const Record &r = record(t);
  EXPECT_EQ(r.glTexture, 7u);
  EXPECT_EQ(r.width, 16);
  EXPECT_EQ(r.height, 32);
  EXPECT_EQ(r.blend, 0);
  EXPECT_EQ(r.filter, 1);
  EXPECT_EQ(r.colorScale, 1.0f);
  EXPECT_EQ(r.pixels, nullptr);
  EXPECT_EQ(r.uploadPixels, nullptr);
  EXPECT_EQ(r.coordSet, 0);
  EXPECT_EQ((std::array{r.scale.x, r.scale.y, r.scale.z}), (std::array{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ((std::array{r.position.x, r.position.y, r.position.z, r.rotation.x, r.rotation.y, r.rotation.z}),
            (std::array{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(r.clampS, 0);
  EXPECT_EQ(r.clampT, 0);
  EXPECT_EQ(fx::Texture_Width(t), 16);
  EXPECT_EQ(fx::Texture_Height(t), 32);
  EXPECT_EQ(fx::Texture_GetCoordSet(t), 0);
  EXPECT_EQ(fx::Texture_GetName(t), 0);
  // The same GL name and sizes give a second record with its own handle; records are not shared by
  // name.
  EXPECT_NE(held(fx::Texture_Make(7, 16, 32)), t);
}

// The values lie outside what GL or the combine and filter tables accept, to show that setters
// store them unchecked. Two return styles are pinned: blend, filter, coordinate set and name give
// back the value, while colour scale, scale, position, rotation and clamp give back the handle.
TEST(TextureRecord, SettersStoreAnyValueAndReturnAsTabled) {
  const ofx_handle t = held(fx::Texture_Make(1, 2, 2));
  rec::start();
  EXPECT_EQ(fx::Texture_Blend(t, 9), 9);
  EXPECT_EQ(fx::Texture_Filter(t, -3), -3);
  EXPECT_EQ(fx::Texture_ColorScale(t, 3.0f), t);
  EXPECT_EQ(fx::Texture_Scale(t, 1, 2, 3), t);
  EXPECT_EQ(fx::Texture_Position(t, 4, 5, 6), t);
  EXPECT_EQ(fx::Texture_Rotate(t, 7, 8, 9), t);
  EXPECT_EQ(fx::Texture_Clamp(t, 2, 1), t);
  EXPECT_EQ(fx::Texture_SetCoordSet(t, 5), 5);
  EXPECT_EQ(fx::Texture_SetName(t, -42), -42);
  EXPECT_EQ(rec::take(), rec::Calls{});
  const Record &r = record(t);
  EXPECT_EQ(r.blend, 9);
  EXPECT_EQ(r.filter, -3);
  EXPECT_EQ(r.colorScale, 3.0f);
  // Nine different numbers, so a component written to the wrong field would show up as a swap.
  EXPECT_EQ((std::array{r.scale.x, r.scale.y, r.scale.z, r.position.x, r.position.y, r.position.z, r.rotation.x,
                        r.rotation.y, r.rotation.z}),
            (std::array<float, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(r.clampS, 2);
  EXPECT_EQ(r.clampT, 1);
  EXPECT_EQ(fx::Texture_GetCoordSet(t), 5);
  EXPECT_EQ(fx::Texture_GetName(t), -42);
  // The constructor arguments survive all the setters above. The casts give std::array one element
  // type to deduce.
  EXPECT_EQ((std::array{r.glTexture, uint32_t(r.width), uint32_t(r.height)}), (std::array{1u, 2u, 2u}));

  // A null handle stores nothing and reads as 0; setters still return what
  // they would.
  EXPECT_EQ(fx::Texture_Blend(0, 4), 4);
  EXPECT_EQ(fx::Texture_Filter(0, 2), 2);
  EXPECT_EQ(fx::Texture_SetCoordSet(0, 3), 3);
  EXPECT_EQ(fx::Texture_SetName(0, 8), 8);
  // These setters return the handle they were given, which here is the null one.
  EXPECT_EQ(fx::Texture_ColorScale(0, 2), 0);
  EXPECT_EQ(fx::Texture_Scale(0, 1, 1, 1), 0);
  EXPECT_EQ(fx::Texture_Position(0, 1, 1, 1), 0);
  EXPECT_EQ(fx::Texture_Rotate(0, 1, 1, 1), 0);
  EXPECT_EQ(fx::Texture_Clamp(0, 1, 1), 0);
  EXPECT_EQ(fx::Texture_Width(0), 0);
  EXPECT_EQ(fx::Texture_Height(0), 0);
  EXPECT_EQ(fx::Texture_GetCoordSet(0), 0);
  EXPECT_EQ(fx::Texture_GetName(0), 0);
}

TEST_F(GLTest, Create2DTruncatesTheSizesAndClearsItsBuffer) {
  bind_something();
  rec::start();
  const ofx_handle t = held(fx::Texture_Create2D(2.5f, 3.5f));
  const rec::Calls calls = rec::take();
  ASSERT_NE(t, 0);
  // The expected call list below needs the GL name that the record holds, so the record is fetched
  // before the comparison.
  const Record &r = record(t);
  // The size is checked against GL's maximum first, and GL is asked
  // afterwards whether it holds the level.
  EXPECT_EQ(calls,
            rec::calls({call("glGetIntegerv", GL_MAX_TEXTURE_SIZE, rec::ptr), call("glEnable", GL_TEXTURE_2D),
                        call("glGenTextures", 1, rec::ptr), call("glBindTexture", GL_TEXTURE_2D, r.glTexture),
                        call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA, 2, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, rec::ptr),
                        call("glGetTexLevelParameteriv", GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, rec::ptr),
                        call("glBindTexture", GL_TEXTURE_2D, 0), call("glDisable", GL_TEXTURE_2D)}));
  // Has to run before level0 and internal_format look at the texture, because internal_format
  // binds it again.
  expect_unbound_and_disabled("after Texture_Create2D");

  EXPECT_NE(r.glTexture, 0u);
  EXPECT_EQ(r.width, 2);
  EXPECT_EQ(r.height, 3);
  ASSERT_NE(r.pixels, nullptr);
  // Both fields point at one buffer: a write through uploadPixels is visible to the pick
  // functions, and the next upload sends it.
  EXPECT_EQ(r.uploadPixels, r.pixels);
  EXPECT_EQ((std::array{r.rotation.x, r.rotation.y, r.rotation.z}), (std::array{0.0f, 0.0f, 180.0f}));
  EXPECT_EQ((std::array{r.scale.x, r.scale.y, r.scale.z}), (std::array{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ((std::array{r.blend, r.filter, r.coordSet, r.clampS, r.clampT, r.name}), (std::array{0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(r.colorScale, 1.0f);
  // 2.5 x 3.5 x 4 = 35 bytes, all cleared (read to the last one: the
  // sanitizer lane catches a shorter buffer).
  EXPECT_EQ(std::vector<uint8_t>(r.pixels, r.pixels + 35), std::vector<uint8_t>(35, 0));
  // GL receives the truncated size, 2 x 3 = 6 texels or 24 bytes, although the client buffer is 35
  // bytes long.
  EXPECT_EQ(level0(r.glTexture, 2, 3), std::vector<Rgba8>(6, Rgba8{0, 0, 0, 0}));
  EXPECT_EQ(internal_format(r.glTexture), GL_RGBA);
}

TEST_F(GLTest, Create2DRejectsSizesItCannotAllocateOrSend) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Size {
    float w, h;
  };
  // The sign is judged before truncation: -0.5 would otherwise become 0 and pass as an empty
  // texture. 2147483648 is 2^31, one more than an int can hold, and it is refused even beside a
  // zero side, where the byte count would be 0.
  std::vector<Size> sizes = {{-1, 4},   {4, -0.5f}, {nan, 4},           {4, nan},          {inf, 1},
                             {1, -inf}, {3e9f, 1},  {1, 2147483648.0f}, {2147483648.0f, 0}};
  // 65536 x 16384 x 4 wraps to 0 in a 32-bit size_t, which would look like a tiny allocation. A
  // 64-bit size_t holds the product, so the case is left out there.
  if constexpr (sizeof(size_t) == 4) sizes.push_back({65536, 16384});  // 2^32 bytes
  for (const Size &s : sizes) {
    // A refused size makes no call at all, not even the GL_MAX_TEXTURE_SIZE query that opens a
    // successful create.
    rec::start();
    EXPECT_EQ(fx::Texture_Create2D(s.w, s.h), 0) << s.w << " x " << s.h;
    EXPECT_EQ(rec::take(), rec::Calls{}) << s.w << " x " << s.h;
  }
  // Below one pixel is an empty texture, not a failure, along either side.
  const ofx_handle t = held(fx::Texture_Create2D(0.5f, 0.0f));
  ASSERT_NE(t, 0);
  EXPECT_EQ(fx::Texture_Width(t), 0);
  // With a width of 0 even the corner (0, 0) is outside the texture, so the pick must give 0
  // without reading memory.
  EXPECT_EQ(fx::Texture_PickRed(t, 0, 0), 0);
  for (const Size s : {Size{0.0f, 3.0f}, Size{4.0f, 0.0f}}) {
    const ofx_handle empty = held(fx::Texture_Create2D(s.w, s.h));
    EXPECT_NE(empty, 0) << s.w << " x " << s.h;
  }
}

TEST_F(GLTest, GrabCopiesAFrameBufferRectangleAsRGBAndUploadRestoresRGBA) {
  const ofx_handle t = held(fx::Texture_Create2D(4, 4));
  ASSERT_NE(t, 0);
  const Record &r = record(t);
  // Blue must not appear in the result: a texel of it would mean the copy started at the wrong
  // corner. The next fills split the 4 x 4 area at (10, 0) into a red left half, green at the
  // lower right and white at the upper right.
  fill(0, 0, fxtest::kWidth, fxtest::kHeight, 0, 0, 1);  // blue around the rectangle
  fill(10, 0, 2, 4, 1, 0, 0);
  fill(12, 0, 2, 2, 0, 1, 0);
  fill(12, 2, 2, 2, 1, 1, 1);

  bind_something();
  rec::start();
  // Truncation turns 10.7 into 10 and -0.5 into 0; rounding down would have given -1 for y.
  fx::Texture_Grab(t, 10.7f, -0.5f);  // corner (10, 0)
  EXPECT_EQ(rec::take(), rec::calls({call("glEnable", GL_TEXTURE_2D), call("glBindTexture", GL_TEXTURE_2D, r.glTexture),
                                     call("glCopyTexImage2D", GL_TEXTURE_2D, 0, GL_RGB, 10, 0, 4, 4, 0),
                                     call("glBindTexture", GL_TEXTURE_2D, 0), call("glDisable", GL_TEXTURE_2D)}));
  expect_unbound_and_disabled("after Texture_Grab");
  EXPECT_EQ(internal_format(r.glTexture), GL_RGB);
  const Rgba8 R{255, 0, 0, 255}, G{0, 255, 0, 255}, W{255, 255, 255, 255};
  // Rows run from the bottom up, so the two red and green rows come before the two red and white
  // ones. Alpha reads as 255 because a GL_RGB texture stores none.
  EXPECT_EQ(level0(r.glTexture, 4, 4), (std::vector<Rgba8>{R, R, G, G, R, R, G, G, R, R, W, W, R, R, W, W}));
  EXPECT_EQ(std::vector<uint8_t>(r.pixels, r.pixels + 64), std::vector<uint8_t>(64, 0)) << "client copy unchanged";

  // The upload buffer is the client copy: what the host reads with the pick
  // operations is what GL gets back.
  for (int i = 0; i < 64; ++i) r.uploadPixels[i] = static_cast<uint8_t>(i * 3);
  bind_something();
  rec::start();
  fx::Texture_Upload(t);
  // The whole level is specified again, not just its contents. That is what brings back the alpha
  // channel after Grab made the level GL_RGB; glTexSubImage2D would keep the RGB format.
  EXPECT_EQ(rec::take(),
            rec::calls({call("glEnable", GL_TEXTURE_2D), call("glBindTexture", GL_TEXTURE_2D, r.glTexture),
                        call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, rec::ptr),
                        call("glBindTexture", GL_TEXTURE_2D, 0), call("glDisable", GL_TEXTURE_2D)}));
  expect_unbound_and_disabled("after Texture_Upload");
  EXPECT_EQ(internal_format(r.glTexture), GL_RGBA);
  std::vector<Rgba8> sent(16);
  // 16 texels of 4 bytes fill the 64 copied bytes exactly. The comparison includes alpha, so an
  // upload into an RGB level would fail it.
  std::memcpy(sent.data(), r.uploadPixels, 64);
  EXPECT_EQ(level0(r.glTexture, 4, 4), sent);
}

// Grab's corner reaches GL truncated toward zero; outside the int range it
// is clamped, and NaN is 0, where a plain conversion would be undefined.
TEST_F(GLTest, GrabCornersOutsideTheIntRangeAreClamped) {
  const ofx_handle t = held(fx::Texture_Create2D(4, 4));
  ASSERT_NE(t, 0);
  struct Corner {
    float v;
    GLint gl;
  };
  // -7.9 gives -7, where rounding down would give -8. 2^31 is one past INT32_MAX and is clamped,
  // while -2^31 is exactly INT32_MIN and fits as it is.
  for (const Corner c : {Corner{std::numeric_limits<float>::quiet_NaN(), 0}, Corner{-7.9f, -7},
                         Corner{2147483648.0f, INT32_MAX}, Corner{std::numeric_limits<float>::infinity(), INT32_MAX},
                         Corner{-2147483648.0f, INT32_MIN}, Corner{-3e9f, INT32_MIN}}) {
    rec::start();
    fx::Texture_Grab(t, c.v, c.v);
    // Just the arguments are compared. Pixels copied from outside the frame buffer are undefined,
    // so the texture's contents are not looked at.
    EXPECT_EQ(rec::only(rec::take(), {"glCopyTexImage2D"}),
              rec::calls({call("glCopyTexImage2D", GL_TEXTURE_2D, 0, GL_RGB, c.gl, c.gl, 4, 4, 0)}))
        << c.v;
  }
}

TEST_F(GLTest, TexturesWithoutAnUploadBufferAndNullHandlesMakeNoGLCall) {
  ImageDir dir;
  const std::string file =
      dir.save(bitmap_of(2, 2, 24, {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {0, 0, 0, 0}}), FIF_BMP, "loaded.bmp");
  const ofx_handle loaded = held(fx::Texture_Load(file.c_str()));
  ASSERT_NE(loaded, 0);
  const ofx_handle made = held(fx::Texture_Make(static_cast<int>(gl_texture()), 4, 4));
  // Recording starts after the setup, since loading an image and creating a GL texture make calls
  // of their own.
  rec::start();
  fx::Texture_Upload(loaded);
  fx::Texture_Upload(made);
  fx::Texture_Upload(0);
  fx::Texture_Grab(0, 0, 0);
  fx::Texture_Download(loaded);
  fx::Texture_Download(0);
  EXPECT_EQ(rec::take(), rec::Calls{});
}

TEST(TextureRecord, PicksReadTheClientCopyAndZeroOutsideIt) {
  const ofx_handle t = held(fx::Texture_Make(0, 3, 2));
  // A record from Texture_Make has no client copy. Red falls back to 0 but alpha to 1, so a
  // missing pixel reads as opaque black.
  EXPECT_EQ(fx::Texture_PickRed(t, 0, 0), 0) << "no pixels";
  EXPECT_EQ(fx::Texture_PickAlpha(t, -5, 99), 1.0f);
  EXPECT_EQ(fx::Texture_PickAlpha(0, 0, 0), 1.0f);

  // A 3 x 2 client copy given by hand: byte i holds 100 + i, so a pick shows
  // the offset it read. A third row follows in memory, so a read one row past
  // the copy would show as well.
  static uint8_t bytes[3 * 3 * 4];
  for (int i = 0; i < 36; ++i) bytes[i] = static_cast<uint8_t>(100 + i);
  const_cast<Record &>(record(t)).pixels = bytes;
  struct Case {
    int x, y, red;
  };
  // A pixel's offset is (y * 3 + x) * 4: (2, 1) gives 20, hence 120. Without a check on x, (3, 0)
  // would read the start of the next row and show 112; without one on y, (0, 2) would show 124.
  // The INT32_MAX pair would overflow that sum if it were computed before the range check.
  for (const Case &c : {Case{0, 0, 100}, Case{2, 0, 108}, Case{0, 1, 112}, Case{2, 1, 120}, Case{-1, 0, 0},
                        Case{3, 0, 0}, Case{0, 2, 0}, Case{0, -1, 0}, Case{INT32_MAX, INT32_MAX, 0}}) {
    EXPECT_EQ(fx::Texture_PickRed(t, c.x, c.y), c.red) << c.x << ", " << c.y;
    // Bytes start at 100, so a red of 0 can stand for an outside pixel, where green and blue must
    // be 0 too. Inside, they follow red at offsets 1 and 2.
    EXPECT_EQ(fx::Texture_PickGreen(t, c.x, c.y), c.red ? c.red + 1 : 0) << c.x << ", " << c.y;
    EXPECT_EQ(fx::Texture_PickBlue(t, c.x, c.y), c.red ? c.red + 2 : 0) << c.x << ", " << c.y;
  }
  EXPECT_EQ(fx::Texture_PickRed(0, 0, 0), 0);
  // The record must not keep the address of a static array that it did not allocate.
  const_cast<Record &>(record(t)).pixels = nullptr;
}
