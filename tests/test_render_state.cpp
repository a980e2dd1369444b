// Render state and primitives: colours, blend and alpha-test presets, plain
// state switches and the vertex streams of the 2D and 3D primitives.
#include <GL/glew.h>

#include <array>
#include <cmath>
#include <functional>

#include "fx.h"
#include "gl_context.h"
#include "recorder.h"

using fxtest::GLEWTest;
using fxtest::GLTest;
using rec::call;

namespace {

// Reads back the colour GL holds after a call, so a test sees the combined effect instead of the
// calls that led to it.
std::array<float, 4> current_color() {
  std::array<float, 4> c{};
  glGetFloatv(GL_CURRENT_COLOR, c.data());
  return c;
}

// `run` is a whole sequence, not one call, so a case can set up the remembered colour first;
// `expected` is the current colour afterwards, in r, g, b, a order.
struct ColorCase {
  const char *what;
  std::function<void()> run;
  std::array<float, 4> expected;
};

}  // namespace

// The order of the cases matters: Color_Alpha pairs its alpha with the rgb last given to
// Color_Rgb, and the case expecting black for "nothing remembered yet" has to run before the first
// case that calls Color_Rgb.
TEST_F(GLTest, ColoursUseTheirScalesAndOnlyColorRgbIsRemembered) {
  const ColorCase cases[] = {
      {"Render_Color divides rgb by 255, not alpha",
       [] { fx::Render_Color(255, 128, 0, 0.5f); },
       {1.0f, 128.0f / 255.0f, 0.0f, 0.5f}},
      {"Render_Color divides every channel", [] { fx::Render_Color(51, 102, 204, 1); }, {0.2f, 0.4f, 0.8f, 1}},
      {"Color_Alpha before any Color_Rgb", [] { fx::Color_Alpha(0.25f); }, {0, 0, 0, 0.25f}},
      {"Color_Rgb sets alpha 1", [] { fx::Color_Rgb(0.25f, 0.5f, 0.75f); }, {0.25f, 0.5f, 0.75f, 1}},
      {"Render_Color leaves the remembered colour",
       [] {
         // The orange from Color_Rgb must survive the blue from Render_Color. If Render_Color were
         // remembered too, Color_Alpha would bring back (0, 0, 1) instead of (1, 0.5, 0).
         fx::Color_Rgb(1, 0.5f, 0);
         fx::Render_Color(0, 0, 255, 1);
         fx::Color_Alpha(0.5f);
       },
       {1, 0.5f, 0, 0.5f}},
  };
  for (const auto &c : cases) {
    // No case expects this grey, so a call that sends nothing fails here instead of matching the
    // colour the case before it left behind.
    glColor4f(0.9f, 0.9f, 0.9f, 0.9f);
    c.run();
    EXPECT_EQ(current_color(), c.expected) << c.what;
  }
}

// Looks at the arguments sent, not at GL's state: green 128 must arrive as the float quotient 128
// / 255, about 0.502, while alpha 0.5 passes undivided.
TEST_F(GLTest, RenderColorSendsTheQuotientsRoundedToFloat) {
  rec::start();
  fx::Render_Color(255, 128, 0, 0.5f);
  EXPECT_EQ(rec::take(), rec::calls({call("glColor4f", 1.0f, 128.0f / 255.0f, 0.0f, 0.5f)}));
}

TEST_F(GLTest, BlendPresets) {
  struct Case {
    int mode;
    rec::Calls calls;
  };
  // The whole list of calls is compared, so an extra or reordered call fails as well. Mode 0 only
  // disables, modes 1 to 7 enable blending and then set the factors, and values outside 0 to 7
  // send nothing, down to the lowest int.
  const Case cases[] = {
      {0, {call("glDisable", GL_BLEND)}},
      {1, {call("glEnable", GL_BLEND), call("glBlendFunc", GL_ONE, GL_ZERO)}},
      {2, {call("glEnable", GL_BLEND), call("glBlendFunc", GL_ONE, GL_ONE)}},
      {3, {call("glEnable", GL_BLEND), call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}},
      {4, {call("glEnable", GL_BLEND), call("glBlendFunc", GL_ZERO, GL_SRC_COLOR)}},
      {5, {call("glEnable", GL_BLEND), call("glBlendFunc", GL_SRC_ALPHA, GL_ZERO)}},
      {6, {call("glEnable", GL_BLEND), call("glBlendFunc", GL_ZERO, GL_SRC_ALPHA)}},
      {7, {call("glEnable", GL_BLEND), call("glBlendFunc", GL_SRC_COLOR, GL_SRC_COLOR)}},
      {8, {}},
      {-1, {}},
      {INT32_MIN, {}},
  };
  for (const auto &c : cases) {
    rec::start();
    fx::Render_BlendMode(c.mode);
    EXPECT_EQ(rec::take(), c.calls) << "mode " << c.mode;
  }
}

// The effect on GL's own state: mode 0 switches blending off but leaves the factors of mode 3 in
// place.
TEST_F(GLTest, BlendModeZeroKeepsTheFunctionAndUnknownModesChangeNothing) {
  fx::Render_BlendMode(3);
  fx::Render_BlendMode(0);
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

  // Mode 2 gives a state unlike the one checked above, so an unknown mode that disabled blending
  // or reset the source factor would show.
  fx::Render_BlendMode(2);
  fx::Render_BlendMode(-1);
  glGetIntegerv(GL_BLEND_SRC, &src);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(src, GL_ONE);
}

TEST_F(GLTest, AlphaTestPresetsClampTheReference) {
  struct Case {
    int mode;
    float reference;
    rec::Calls calls;
  };
  // References are clamped to 0..1: -0.25 is sent as 0 and 1.5 as 1. Mode 0 sends no reference, so
  // its 3.0 plays no part, and unknown modes send nothing.
  const Case cases[] = {
      {0, 3.0f, {call("glDisable", GL_ALPHA_TEST)}},
      {1, -0.25f, {call("glEnable", GL_ALPHA_TEST), call("glAlphaFunc", GL_LESS, 0.0f)}},
      {2, 1.5f, {call("glEnable", GL_ALPHA_TEST), call("glAlphaFunc", GL_GREATER, 1.0f)}},
      {3, 0.5f, {call("glEnable", GL_ALPHA_TEST), call("glAlphaFunc", GL_EQUAL, 0.5f)}},
      {4, 0.75f, {call("glEnable", GL_ALPHA_TEST), call("glAlphaFunc", GL_NOTEQUAL, 0.75f)}},
      {5, 0.5f, {}},
      {-1, 0.5f, {}},
  };
  for (const auto &c : cases) {
    rec::start();
    fx::Render_AlphaTest(c.mode, c.reference);
    EXPECT_EQ(rec::take(), c.calls) << "mode " << c.mode;
  }
  // The clamped reference is what GL holds.
  fx::Render_AlphaTest(2, 1.5f);
  GLfloat ref = 0;
  GLint func = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &ref);
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
  EXPECT_EQ(ref, 1.0f);
  EXPECT_EQ(func, GL_GREATER);
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
}

// NaN is neither below 0 nor above 1, so the clamp must not turn it into either bound. The check
// works because recorded calls are compared as text; as a float, NaN would not even equal itself.
TEST_F(GLTest, AlphaTestPassesNaNThrough) {
  rec::start();
  fx::Render_AlphaTest(3, NAN);
  EXPECT_EQ(rec::take(), rec::calls({call("glEnable", GL_ALPHA_TEST), call("glAlphaFunc", GL_EQUAL, NAN)}));
}

TEST_F(GLTest, PlainStateSwitches) {
  fx::Render_LineSize(3.0f);
  fx::Render_PointSize(5.0f);
  GLfloat width = 0, size = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_EQ(width, 3.0f);
  EXPECT_EQ(size, 5.0f);

  // Starts as the opposite of the value expected next, so a query that wrote nothing could not
  // pass.
  GLboolean mask = GL_TRUE;
  fx::glDepthMaskOff();
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_FALSE);
  fx::glDepthMaskOn();
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
}

// Changes blending, line width and depth writes between push and pop, then expects GL's defaults
// again: blending off, width 1, writes on. The test therefore relies on starting from those
// defaults.
TEST_F(GLTest, PushAndPopStateSaveEveryAttributeGroup) {
  rec::start();
  fx::Zintu_PushState();
  fx::Render_BlendMode(2);
  fx::Render_LineSize(4.0f);
  fx::glDepthMaskOff();
  fx::Zintu_PopState();
  const auto calls = rec::take();
  // Push must be the first call and pop the last, so that no state change falls outside the saved
  // span.
  EXPECT_EQ(calls.front(), call("glPushAttrib", 0xFFFFFu));
  EXPECT_EQ(calls.back(), call("glPopAttrib"));
  GLfloat width = 0;
  GLboolean mask = GL_FALSE;
  glGetFloatv(GL_LINE_WIDTH, &width);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(width, 1.0f);
  EXPECT_EQ(mask, GL_TRUE);
  // A pop without a matching push would leave a stack underflow error here.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// What one 2D vertex sends: two equal texture coordinates, unit 0 first.
rec::Calls vertex2d(float s, float t, float x, float y) {
  // The coordinates have to precede the vertex, because glVertex2f takes whatever coordinates are
  // current when it is called.
  return {call("glMultiTexCoord2f", GL_TEXTURE0, s, t), call("glMultiTexCoord2f", GL_TEXTURE1, s, t),
          call("glVertex2f", x, y)};
}

// Joins the parts in order. A lone call such as glBegin goes in as a part of one element, which is
// why the cases wrap it in its own braces.
rec::Calls stream(std::initializer_list<rec::Calls> parts) {
  rec::Calls out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

// Host y grows downwards, so the 2D primitives negate it: a quad at y 20 with height 40 runs from
// -20 to -60. Render_Quad and Render_QuadFast send the same six corners but opposite t, 1 against
// 0 on the top edge, while s is 1 on the left in both. The 3D points keep y as given.
TEST_F(GLEWTest, PrimitiveVertexStreams) {
  struct Case {
    const char *what;
    std::function<void()> draw;
    rec::Calls calls;
  };
  const Case cases[] = {
      {"Render_Quad(10, 20, 30, 40)", [] { fx::Render_Quad(10, 20, 30, 40); },
       stream({{call("glBegin", GL_TRIANGLES)},
               vertex2d(1, 1, 10, -20),
               vertex2d(0, 1, 40, -20),
               vertex2d(1, 0, 10, -60),
               vertex2d(0, 1, 40, -20),
               vertex2d(0, 0, 40, -60),
               vertex2d(1, 0, 10, -60),
               {call("glEnd")}})},
      {"Render_QuadFast(10, 20, 30, 40) opens nothing", [] { fx::Render_QuadFast(10, 20, 30, 40); },
       stream({vertex2d(1, 0, 10, -20), vertex2d(0, 0, 40, -20), vertex2d(1, 1, 10, -60), vertex2d(0, 0, 40, -20),
               vertex2d(0, 1, 40, -60), vertex2d(1, 1, 10, -60)})},
      {"a quad of width and height 0 still sends six vertices", [] { fx::Render_QuadFast(5, 5, 0, 0); },
       stream({vertex2d(1, 0, 5, -5), vertex2d(0, 0, 5, -5), vertex2d(1, 1, 5, -5), vertex2d(0, 0, 5, -5),
               vertex2d(0, 1, 5, -5), vertex2d(1, 1, 5, -5)})},
      {"Render_TriFast in argument order", [] { fx::Render_TriFast(0, 0, 10, 0, 0, 10); },
       stream({vertex2d(0, 1, 0, -0.0f), vertex2d(0.5f, 0, 10, -0.0f), vertex2d(1, 1, 0, -10)})},
      {"Render_Line", [] { fx::Render_Line(1, 2, 3, 4); },
       stream({{call("glBegin", GL_LINES)}, vertex2d(0, 0.5f, 1, -2), vertex2d(1, 0.5f, 3, -4), {call("glEnd")}})},
      {"Render_Point", [] { fx::Render_Point(7, 8); },
       stream({{call("glBegin", GL_POINTS)}, vertex2d(0.5f, 0.5f, 7, -8), {call("glEnd")}})},
      {"Render3D_Point sends no texture coordinate and keeps y",
       [] { fx::Render3D_Point(1, 2, 3); },
       {call("glBegin", GL_POINTS), call("glVertex3f", 1, 2, 3), call("glEnd")}},
      {"Render3D_PointFast sends the vertex only",
       [] { fx::Render3D_PointFast(1, 2, 3); },
       {call("glVertex3f", 1, 2, 3)}},
      {"Render_Begin and Render_End bracket a triangle list",
       [] {
         fx::Render_Begin();
         fx::Render_End();
       },
       {call("glBegin", GL_TRIANGLES), call("glEnd")}},
  };
  for (const auto &c : cases) {
    rec::start();
    c.draw();
    EXPECT_EQ(rec::take(), c.calls) << c.what;
  }
}

TEST_F(GLEWTest, QuadSumsAreRoundedToFloat) {
  // 16777216 + 1 is not representable in a float: the vertex must carry the
  // rounded sum, exactly as a float addition gives it.
  const float x = 16777216.0f, w = 1.0f;
  rec::start();
  fx::Render_QuadFast(x, 0, w, 0);
  // The second vertex is the top right corner, the first one to use x + w. 16777217 lies halfway
  // between two floats and rounds to the even one, 16777216, so the right edge falls on the left
  // edge.
  const auto v = rec::only(rec::take(), {"glVertex2f"});
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[1], call("glVertex2f", x + w, -0.0f));
}

// The multitexture entry point is a process-wide pointer that stays null until GLEW is started.
// With it null the texture coordinates are left out and the vertices still go through. A GLEW
// start earlier in the same process would void the test, hence the assertion first.
TEST_F(GLTest, WithoutTheLoaderPrimitivesStillSendTheirVertices) {
  ASSERT_EQ(glMultiTexCoord2f, nullptr) << "the loader must not have been started in this process";
  rec::start();
  fx::Render_Quad(10, 20, 30, 40);
  fx::Render_Line(0, 0, 1, 1);
  const auto calls = rec::take();
  // Six vertices from the quad and two from the line.
  EXPECT_EQ(rec::only(calls, {"glVertex2f"}).size(), 8u);
  EXPECT_EQ(calls.size(), 12u);  // two begin/end pairs, eight vertices, nothing else
}

TEST_F(GLEWTest, QuadCoversItsHostRectangle) {
  fxtest::ortho_host_pixels();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  fx::Render_Color(255, 0, 0, 1);
  fx::Render_Quad(10, 20, 30, 40);  // host x 10..40, y 20..60
  // Pixels are read with row 0 at the bottom, so the host row is flipped. Red alone tells quad
  // from background, since the clear colour is black.
  auto at = [](int hx, int hy) { return fxtest::read_pixel(hx, fxtest::kHeight - 1 - hy).r; };
  // Opposite corners and the middle are covered, then one pixel beyond each edge is not. Right and
  // bottom edges are exclusive: pixel 39 has its centre at 39.5, inside 10..40, and pixel 40 has
  // its centre at 40.5, outside.
  EXPECT_EQ(at(10, 20), 255);
  EXPECT_EQ(at(39, 59), 255);
  EXPECT_EQ(at(25, 40), 255);
  EXPECT_EQ(at(9, 40), 0);
  EXPECT_EQ(at(40, 40), 0);
  EXPECT_EQ(at(25, 19), 0);
  EXPECT_EQ(at(25, 60), 0);
}

TEST_F(GLEWTest, TextureCoordinatesReachBothUnits) {
  fx::Render_TriFast(0, 0, 0, 0, 0, 0);  // outside begin/end: GL keeps the last coordinate
  // GL's initial coordinate is (0, 0), so reading (1, 1), the coordinate of the triangle's last
  // vertex, from both units shows that each of them was sent.
  GLfloat t0[4] = {}, t1[4] = {};
  // The query answers for the active unit only, so each unit is selected before it is read.
  glActiveTexture(GL_TEXTURE0);
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, t0);
  glActiveTexture(GL_TEXTURE1);
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, t1);
  EXPECT_EQ(t0[0], 1.0f);
  EXPECT_EQ(t0[1], 1.0f);
  EXPECT_EQ(t1[0], 1.0f);
  EXPECT_EQ(t1[1], 1.0f);
}
