// Texture units, the binding table with its push/pop stack, and the settings
// a texture applies to GL when it is bound.
#include <GL/glew.h>

#include <array>
#include <cmath>
#include <string>

#include "fx.h"
#include "gl_context.h"
#include "recorder.h"
#include "texture_support.h"

using fxtest::GLEWTest;
using fxtest::GLTest;
using rec::call;
using namespace texture_test;

namespace {

constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A texture wrapping a fresh GL texture object.
ofx_handle new_texture() { return held(fx::Texture_Make(static_cast<int>(gl_texture()), 4, 4)); }

// The server and client selectors are separate GL state, so both have to move for texture
// coordinate arrays to follow the unit.
rec::Calls select(int unit) {
  return {call("glActiveTexture", GL_TEXTURE0 + unit), call("glClientActiveTexture", GL_TEXTURE0 + unit)};
}

// The calls expected when one unit is turned off. Binding 0 comes before the disable, and the
// comparisons are sensitive to that order.
rec::Calls turn_off(int unit) {
  rec::Calls c = select(unit);
  c.push_back(call("glBindTexture", GL_TEXTURE_2D, 0));
  c.push_back(call("glDisable", GL_TEXTURE_2D));
  return c;
}

// Takes the left list by value, so expected sequences can be chained without changing the lists
// they are built from.
rec::Calls operator+(rec::Calls a, const rec::Calls &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Only the calls that bind textures, in order: who is bound where.
rec::Calls bindings(const rec::Calls &c) {
  // glClientActiveTexture is filtered out as well, so lists passed through here may omit it on one
  // side and still compare equal.
  return rec::only(c, {"glActiveTexture", "glBindTexture", "glEnable", "glDisable"});
}

// Whether a recorded call is glTexParameteri(GL_TEXTURE_2D, pname, ...).
bool sets_parameter(const std::string &c, GLenum pname) {
  // The trailing comma ends the number: without it, parameter 1024 would also match a call with
  // 10240.
  const std::string head = "glTexParameteri(" + std::to_string(GL_TEXTURE_2D) + ", " + std::to_string(pname) + ",";
  return c.compare(0, head.size(), head) == 0;
}

// Needs the entry points that the loader fills in, so it is for GLEWTest cases. It moves the
// selectors behind the library's back, leaving its binding table as it was.
void use_unit(int unit) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glClientActiveTexture(GL_TEXTURE0 + unit);
}

}  // namespace

TEST_F(GLEWTest, ActivateAppliesTheDefaultsOfTextureMake) {
  fx::Texture_InitSystem();
  const ofx_handle t = new_texture();
  // The starting state is made wrong on purpose: unit 1 gets a rotated texture matrix, the matrix
  // mode is projection and unit 0 is selected. Activate has to correct each of these itself.
  glMatrixMode(GL_PROJECTION);
  glActiveTexture(GL_TEXTURE1);
  glMatrixMode(GL_TEXTURE);
  glRotatef(30, 0, 0, 1);  // something for the load of the identity to undo
  glMatrixMode(GL_PROJECTION);
  use_unit(0);

  rec::start();
  fx::Texture_Activate(t, 1);
  // The order matters in places: the unit is selected before anything else because the enable,
  // binding, matrix and environment are per unit, and the bind precedes glTexParameteri, which
  // writes to the bound texture object.
  const rec::Calls expected =
      select(1) + rec::Calls{
                      call("glEnable", GL_TEXTURE_2D),
                      call("glBindTexture", GL_TEXTURE_2D, record(t).glTexture),
                      call("glMatrixMode", GL_TEXTURE),
                      call("glLoadIdentity"),
                      call("glScalef", 1.0f, 1.0f, 1.0f),
                      call("glTranslatef", 0.0f, 0.0f, 0.0f),
                      call("glRotatef", 0.0f, 0.0f, 0.0f, 1.0f),
                      call("glRotatef", 0.0f, 1.0f, 0.0f, 0.0f),
                      call("glRotatef", 0.0f, 0.0f, 1.0f, 0.0f),
                      call("glTexEnvf", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 34160.0f),
                      call("glTexEnvf", GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<float>(GL_REPLACE)),
                      call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR),
                      call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR),
                      call("glTexEnvf", GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f),
                      call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT),
                      call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT),
                      call("glMatrixMode", GL_MODELVIEW),
                  };
  EXPECT_EQ(rec::take(), expected);

  // Activate does not restore what was current before: unit 1 stays selected, and the matrix mode
  // ends as modelview although it was projection.
  EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
  EXPECT_EQ(get_int(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE1);
  EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(static_cast<GLuint>(get_int(GL_TEXTURE_BINDING_2D)), record(t).glTexture);
  EXPECT_EQ(texture_matrix(), kIdentity);
  // The mode is sent as the number 34160.0f; reading it back shows that GL took it as GL_COMBINE.
  EXPECT_EQ(env_int(GL_TEXTURE_ENV_MODE), GL_COMBINE);
  EXPECT_EQ(env_int(GL_COMBINE_RGB), GL_REPLACE);
  EXPECT_EQ(param_int(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(param_int(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(env_float(GL_RGB_SCALE), 1.0f);
  EXPECT_EQ(param_int(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(param_int(GL_TEXTURE_WRAP_T), GL_REPEAT);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLEWTest, TextureMatrixIsScaleTranslateThenRotationsAboutZXY) {
  fx::Texture_InitSystem();
  const ofx_handle t = new_texture();
  EXPECT_EQ(fx::Texture_Scale(t, 2, 3, 4), t);
  EXPECT_EQ(fx::Texture_Position(t, 0.5f, 0.25f, 0.125f), t);
  // The arguments are the angles about x, y and z, but the calls use z first, then x, then y: 30,
  // 10, 20. Three different angles make a wrong order visible.
  EXPECT_EQ(fx::Texture_Rotate(t, 10, 20, 30), t);
  rec::start();
  fx::Texture_Activate(t, 0);
  EXPECT_EQ(rec::only(rec::take(), {"glScalef", "glTranslatef", "glRotatef"}),
            rec::calls({call("glScalef", 2.0f, 3.0f, 4.0f), call("glTranslatef", 0.5f, 0.25f, 0.125f),
                        call("glRotatef", 30.0f, 0.0f, 0.0f, 1.0f), call("glRotatef", 10.0f, 1.0f, 0.0f, 0.0f),
                        call("glRotatef", 20.0f, 0.0f, 1.0f, 0.0f)}));

  // The same product built by hand on the modelview stack.
  glMatrixMode(GL_MODELVIEW);
  // Activate left the modelview stack current, and the push keeps its matrix intact while the
  // expected product is built. GL multiplies on the right, so a coordinate is rotated first and
  // the translation is scaled: 0.5 along x becomes 0.5 * 2 = 1.
  glPushMatrix();
  glLoadIdentity();
  glScalef(2, 3, 4);
  glTranslatef(0.5f, 0.25f, 0.125f);
  glRotatef(30, 0, 0, 1);
  glRotatef(10, 1, 0, 0);
  glRotatef(20, 0, 1, 0);
  std::array<float, 16> expected{};
  glGetFloatv(GL_MODELVIEW_MATRIX, expected.data());
  glPopMatrix();
  const auto m = texture_matrix();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6f) << "element " << i;
}

TEST_F(GLEWTest, CreatedTextureGetsAHalfTurnAboutZ) {
  fx::Texture_InitSystem();
  const ofx_handle t = held(fx::Texture_Create2D(4, 4));
  ASSERT_NE(t, 0);
  fx::Texture_Activate(t, 0);
  // The 180 degrees that Create2D stores map (s, t) to (-s, -t). With the default repeat wrapping
  // that shows the same texel as (1 - s, 1 - t), so the image is turned over in both directions.
  // The sine of 180 degrees need not come out as exactly 0, hence the tolerance.
  const std::array<float, 16> half_turn = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const auto m = texture_matrix();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], half_turn[i], 1e-6f) << "element " << i;
}

TEST_F(GLEWTest, CombineFilterAndWrapRows) {
  fx::Texture_InitSystem();
  const ofx_handle t = new_texture();
  // Setup neither selects a unit nor binds a texture, so this one call provides the binding that
  // the parameter checks below read from.
  fx::Texture_Activate(t, 0);

  struct Combine {
    int blend;
    GLint applied;  // 0: no combine call, the unit keeps GL_ADD set before
  };
  const Combine combines[] = {{0, GL_REPLACE},   {1, GL_INTERPOLATE}, {2, GL_MODULATE}, {3, GL_ADD}, {4, GL_DOT3_RGB},
                              {5, GL_DOT3_RGBA}, {6, GL_SUBTRACT},    {7, 0},           {-1, 0}};
  for (const auto &c : combines) {
    // Known values are put back before each row, so a setting left over from the previous row
    // cannot pass as the result of this one.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    EXPECT_EQ(fx::Texture_Blend(t, c.blend), c.blend);
    rec::start();
    fx::Texture_Setup(t);
    // The environment mode is sent even for a blend outside the table. Such a blend skips the
    // combine call alone, and the RGB scale still follows.
    rec::Calls want = {call("glTexEnvf", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 34160.0f)};
    if (c.applied) want.push_back(call("glTexEnvf", GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<float>(c.applied)));
    EXPECT_EQ(rec::only(rec::take(), {"glTexEnvf"}),
              want + rec::Calls{call("glTexEnvf", GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f)})
        << "blend " << c.blend;
    EXPECT_EQ(env_int(GL_TEXTURE_ENV_MODE), GL_COMBINE) << "blend " << c.blend;
    EXPECT_EQ(env_int(GL_COMBINE_RGB), c.applied ? c.applied : GL_ADD) << "blend " << c.blend;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "blend " << c.blend;
  }
  // Back to a blend inside the table, so the rows below vary one setting at a time.
  fx::Texture_Blend(t, 0);

  struct Filter {
    int filter;
    GLint min, mag;  // 0: no call, GL keeps nearest set before
  };
  const Filter filters[] = {{0, GL_NEAREST, GL_NEAREST},
                            {1, GL_LINEAR, GL_LINEAR},
                            {2, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
                            {9, 0, 0},
                            {-1, 0, 0}};
  for (const auto &f : filters) {
    // No row asks for GL_NEAREST_MIPMAP_NEAREST, so finding it afterwards proves that the
    // minifying filter was left alone.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    EXPECT_EQ(fx::Texture_Filter(t, f.filter), f.filter);
    rec::start();
    fx::Texture_Setup(t);
    const rec::Calls calls = rec::take();
    rec::Calls want;
    if (f.min) {
      want = {call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f.min),
              call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f.mag)};
    }
    // The wrap modes go through glTexParameteri too, so the filter calls are picked out by
    // parameter name before comparing.
    rec::Calls filter_calls;
    for (const auto &s : calls)
      if (sets_parameter(s, GL_TEXTURE_MIN_FILTER) || sets_parameter(s, GL_TEXTURE_MAG_FILTER))
        filter_calls.push_back(s);
    EXPECT_EQ(filter_calls, want) << "filter " << f.filter;
    EXPECT_EQ(param_int(GL_TEXTURE_MIN_FILTER), f.min ? f.min : GL_NEAREST_MIPMAP_NEAREST) << "filter " << f.filter;
    EXPECT_EQ(param_int(GL_TEXTURE_MAG_FILTER), f.mag ? f.mag : GL_NEAREST) << "filter " << f.filter;
  }

  struct Wrap {
    int s, t;
    GLint wrap_s, wrap_t;
  };
  // A clamp value of 1 selects the edge clamp; 2, -1 and 0 all give repeat. The directions are
  // independent, and the last row shows that repeat is set again after a clamp.
  const Wrap wraps[] = {{1, 1, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
                        {2, 1, GL_REPEAT, GL_CLAMP_TO_EDGE},
                        {1, -1, GL_CLAMP_TO_EDGE, GL_REPEAT},
                        {0, 0, GL_REPEAT, GL_REPEAT}};
  for (const auto &w : wraps) {
    EXPECT_EQ(fx::Texture_Clamp(t, w.s, w.t), t);
    fx::Texture_Setup(t);
    EXPECT_EQ(param_int(GL_TEXTURE_WRAP_S), w.wrap_s) << w.s << ", " << w.t;
    EXPECT_EQ(param_int(GL_TEXTURE_WRAP_T), w.wrap_t) << w.s << ", " << w.t;
  }

  // GL takes RGB scales of 1, 2 and 4 only and keeps the previous one.
  fx::Texture_ColorScale(t, 2.0f);
  // Puts 2 into GL first, so that the refused value below has something recognisable to leave
  // behind.
  fx::Texture_Setup(t);
  EXPECT_EQ(env_float(GL_RGB_SCALE), 2.0f);
  EXPECT_EQ(fx::Texture_ColorScale(t, 3.0f), t);
  rec::start();
  fx::Texture_Setup(t);
  // The library passes 3 on unchecked, as the last environment call of Setup. GL refuses it with
  // GL_INVALID_VALUE and the scale stays 2.
  EXPECT_EQ(rec::only(rec::take(), {"glTexEnvf"}).back(), call("glTexEnvf", GL_TEXTURE_ENV, GL_RGB_SCALE, 3.0f));
  EXPECT_EQ(env_float(GL_RGB_SCALE), 2.0f);
  // Reading the error also clears it, so it does not linger for a later glGetError.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
}

// What each combine mode shows on screen with GL's default sources: the
// texture against the primary colour that Render_Color sets. Mode 0, the
// default, ignores that colour; mode 1 weighs by the constant colour's alpha,
// 0 unless the host sets it, so it shows the colour alone.
TEST_F(GLEWTest, CombineModesShowTheTextureAgainstThePrimaryColour) {
  fx::Texture_InitSystem();
  fxtest::ortho_host_pixels();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // A single texel gives the same colour at whatever coordinates the quad uses, so the result
  // depends on the combine mode alone.
  const std::array<uint8_t, 4> texel = {200, 100, 50, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  const ofx_handle t = held(fx::Texture_Make(static_cast<int>(name), 1, 1));
  struct Case {
    int blend;
    std::array<int, 3> rgb;  // texture (200, 100, 50) against colour (100, 200, 40)
  };
  // Worked per channel: modulate gives 200 * 100 / 255 = 78, add stops at 255 for 200 + 100, and
  // subtract stops at 0 for 100 - 200. The dot product takes each channel minus one half, sums the
  // products and multiplies by 4: 4 * (-0.031 - 0.031 + 0.104) is about 0.17, or 44 in each colour
  // channel.
  const Case cases[] = {
      {0, {200, 100, 50}}, {1, {100, 200, 40}}, {2, {78, 78, 8}},  {3, {255, 255, 90}},
      {4, {44, 44, 44}},   {5, {44, 44, 44}},   {6, {100, 0, 10}},
  };
  for (const auto &c : cases) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    fx::Texture_Blend(t, c.blend);
    fx::Texture_Activate(t, 0);
    fx::Render_Color(100, 200, 40, 1);
    fx::Render_Quad(10, 10, 8, 8);
    fx::Texture_Off(t, 0);
    // Row 14 is counted from the top, and kHeight - 1 - 14 turns it into a row counted from the
    // bottom. The tolerance of 2 below leaves room for rounding in the blend arithmetic.
    const fxtest::Rgba px = fxtest::read_pixel(14, fxtest::kHeight - 1 - 14);
    EXPECT_NEAR(px.r, c.rgb[0], 2) << "blend " << c.blend;
    EXPECT_NEAR(px.g, c.rgb[1], 2) << "blend " << c.blend;
    EXPECT_NEAR(px.b, c.rgb[2], 2) << "blend " << c.blend;
  }
}

TEST_F(GLEWTest, SetupActsOnTheSelectedUnitAndBindsNothing) {
  fx::Texture_InitSystem();
  const ofx_handle t = new_texture();
  // Nearest differs from the linear default, so the check on the other texture below can tell that
  // this setting arrived.
  fx::Texture_Filter(t, 0);
  const GLuint other = gl_texture();
  use_unit(3);
  glBindTexture(GL_TEXTURE_2D, other);
  rec::start();
  fx::Texture_Setup(t);
  const rec::Calls calls = rec::take();
  EXPECT_EQ(rec::only(calls, {"glActiveTexture", "glClientActiveTexture", "glBindTexture", "glEnable"}), rec::Calls{});
  EXPECT_EQ(calls.front(), call("glMatrixMode", GL_TEXTURE));
  EXPECT_EQ(calls.back(), call("glMatrixMode", GL_MODELVIEW));
  EXPECT_EQ(static_cast<GLuint>(get_int(GL_TEXTURE_BINDING_2D)), other);
  // Filters belong to the bound texture object, not to the handle passed in. Setup has therefore
  // written this record's filter into the other texture, so callers must bind the right one first.
  EXPECT_EQ(param_int(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
}

TEST_F(GLEWTest, NullTexturesAndUnitsOutsideZeroToSevenChangeNothing) {
  fx::Texture_InitSystem();
  const ofx_handle t = new_texture();
  // Both ends of the range are tried, with 8 just past the last unit and -1 just before the first.
  // A call that went through would be recorded, or would leave a count for AllOff to act on.
  rec::start();
  fx::Texture_Activate(0, 0);
  fx::Texture_Setup(0);
  fx::Texture_Activate(t, 8);
  fx::Texture_Activate(t, -1);
  fx::Texture_Activate(t, 254);
  fx::Texture_Off(t, 8);
  fx::Texture_Off(t, -1);
  EXPECT_EQ(rec::take(), rec::Calls{});
  // Nothing was counted: turning everything off has nothing to do.
  rec::start();
  fx::Texture_AllOff();
  EXPECT_EQ(rec::take(), rec::Calls{});
}

TEST_F(GLEWTest, ActivatingAUnitTwiceCountsItOnce) {
  fx::Texture_InitSystem();
  const ofx_handle a = new_texture(), b = new_texture();
  fx::Texture_Activate(a, 0);
  fx::Texture_Activate(b, 0);
  fx::Texture_Activate(a, 1);
  rec::start();
  fx::Texture_AllOff();
  // The second texture on unit 0 replaces the first in a slot that is already filled, so three
  // activations leave a count of 2. AllOff then handles units 0 and 1 and brings the count to 0,
  // which is why the repeat has nothing to do.
  EXPECT_EQ(rec::take(), turn_off(0) + turn_off(1));
  rec::start();
  fx::Texture_AllOff();
  EXPECT_EQ(rec::take(), rec::Calls{});
}

TEST_F(GLEWTest, AllOffEndsOnTheLastUnitTurnedOff) {
  fx::Texture_InitSystem();
  for (int u = 0; u < 3; ++u) fx::Texture_Activate(new_texture(), u);
  rec::start();
  fx::Texture_AllOff();
  EXPECT_EQ(rec::take(), turn_off(0) + turn_off(1) + turn_off(2));
  // Units are turned off from 0 upward and no earlier selection is restored, so unit 2 remains
  // current for both selectors.
  EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
  EXPECT_EQ(get_int(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE2);
  for (int u = 0; u < 3; ++u) {
    // Enable and binding are per unit, so each has to be selected before it can be queried.
    use_unit(u);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unit " << u;
    EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), 0) << "unit " << u;
  }
}

TEST_F(GLEWTest, AGapAtTheLowUnitsLeavesTheHighUnitBound) {
  fx::Texture_InitSystem();
  const ofx_handle t = new_texture();
  fx::Texture_Activate(t, 2);  // units 0 and 1 empty: the count becomes 1
  rec::start();
  fx::Texture_AllOff();
  // The count is the number of filled slots, not the highest unit in use. AllOff works through
  // units 0 to count - 1, so with a count of 1 it turns off the empty unit 0 and does not reach
  // unit 2.
  EXPECT_EQ(rec::take(), turn_off(0));
  use_unit(2);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(static_cast<GLuint>(get_int(GL_TEXTURE_BINDING_2D)), record(t).glTexture);
  // Slot 2 is still filled: binding there again counts nothing.
  fx::Texture_Activate(t, 2);
  rec::start();
  fx::Texture_AllOff();
  EXPECT_EQ(rec::take(), rec::Calls{});
}

TEST_F(GLEWTest, OffNeverTakesTheCountBelowZero) {
  fx::Texture_InitSystem();
  const ofx_handle t = new_texture();
  rec::start();
  fx::Texture_Off(t, 0);  // nothing bound: still turns the unit off
  fx::Texture_Off(0, 1);  // the texture argument plays no part
  // Both calls reach GL although the count is 0 already. Were it lowered anyway, it would stand at
  // -2, the activation below would raise it to -1, and AllOff would find nothing to turn off.
  EXPECT_EQ(rec::take(), turn_off(0) + turn_off(1));
  fx::Texture_Activate(t, 0);
  rec::start();
  fx::Texture_AllOff();
  EXPECT_EQ(rec::take(), turn_off(0));
}

TEST_F(GLEWTest, PushCopiesTheBindingsAndPopRebindsThemWithCurrentSettings) {
  fx::Texture_InitSystem();
  const ofx_handle a = new_texture(), b = new_texture(), c = new_texture();
  fx::Texture_Activate(a, 0);
  fx::Texture_Activate(b, 1);

  rec::start();
  // Push works on the library's table alone: GL keeps its bindings, and the new level starts with
  // the same slots and count.
  fx::Texture_Push();
  EXPECT_EQ(rec::take(), rec::Calls{});

  fx::Texture_Activate(c, 1);  // slots 0 and 1 were copied, so the count stays 2
  fx::Texture_Activate(c, 0);
  fx::Texture_Filter(b, 0);  // settings as they are at the pop count
  rec::start();
  // The return value is the level reached, so 0 means the outermost one.
  EXPECT_EQ(fx::Texture_Pop(), 0);
  const rec::Calls calls = rec::take();
  // Pop first turns off the units counted at the level it leaves, then binds what the level below
  // holds. Client selections are absent from the second part because bindings drops them from both
  // lists.
  const rec::Calls expected = turn_off(0) + turn_off(1) +
                              rec::Calls{call("glActiveTexture", GL_TEXTURE0),
                                         call("glEnable", GL_TEXTURE_2D),
                                         call("glBindTexture", GL_TEXTURE_2D, record(a).glTexture),
                                         call("glActiveTexture", GL_TEXTURE1),
                                         call("glEnable", GL_TEXTURE_2D),
                                         call("glBindTexture", GL_TEXTURE_2D, record(b).glTexture)};
  EXPECT_EQ(bindings(calls), bindings(expected));
  // Setup makes four glTexParameteri calls per texture here: two filters, then two wraps. Index 0
  // is therefore the first texture's minifying filter and index 4 the second's.
  EXPECT_EQ(rec::only(calls, {"glTexParameteri"})[0],
            call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));  // a
  EXPECT_EQ(rec::only(calls, {"glTexParameteri"})[4],
            call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));  // b

  use_unit(1);
  EXPECT_EQ(static_cast<GLuint>(get_int(GL_TEXTURE_BINDING_2D)), record(b).glTexture);
  EXPECT_EQ(param_int(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  // Back at level 0 with both units counted.
  rec::start();
  fx::Texture_AllOff();
  EXPECT_EQ(rec::take(), turn_off(0) + turn_off(1));
}

TEST_F(GLEWTest, PopTurnsOffAnEmptySlotBelowTheCountInsteadOfBindingIt) {
  fx::Texture_InitSystem();
  const ofx_handle t = new_texture();
  fx::Texture_Activate(t, 2);  // slot 0 empty, count 1
  fx::Texture_Push();
  rec::start();
  EXPECT_EQ(fx::Texture_Pop(), 0);
  // The first turn-off clears the level being left, whose copied count is 1. The second comes from
  // restoring: the loop visits slot 0 alone, finds it empty and turns the unit off. Slot 2 lies
  // beyond the count and is not bound again.
  EXPECT_EQ(rec::take(), turn_off(0) + turn_off(0));
}

TEST(TextureStack, PopStraightAfterLoadMakesNoCall) {
  // Neither a context nor Texture_InitSystem is set up here, so the stack has to be usable in its
  // initial state.
  rec::start();
  EXPECT_EQ(fx::Texture_Pop(), 0);
  EXPECT_EQ(rec::take(), rec::Calls{});
}

TEST_F(GLEWTest, PopAtLevelZeroMakesNoGLCall) {
  fx::Texture_InitSystem();
  fx::Texture_Activate(new_texture(), 0);
  rec::start();
  EXPECT_EQ(fx::Texture_Pop(), 0);
  // There is no lower level to restore, so the texture bound at level 0 is left in place and not
  // turned off.
  EXPECT_EQ(rec::take(), rec::Calls{});
}

TEST(TextureStack, PushesBeyondTheLastLevelChangeNothing) {
  fx::Texture_InitSystem();
  // The first pop returns 2548, so the deepest level is 2549 and the ten extra pushes were
  // dropped. Nothing is active at these levels, so the pops have no GL work to do, which this test
  // needs because it runs without the GL fixture.
  for (int i = 0; i < 2549 + 10; ++i) fx::Texture_Push();
  EXPECT_EQ(fx::Texture_Pop(), 2548);
  int top = 2548;
  while (top > 0) {
    const int next = fx::Texture_Pop();
    // Each pop must go down by exactly one level. Stopping at the first mismatch also keeps the
    // loop from running on if the level ceased to fall.
    ASSERT_EQ(next, top - 1);
    top = next;
  }
  EXPECT_EQ(fx::Texture_Pop(), 0);
}

TEST_F(GLEWTest, InitSystemAgainEmptiesTheStackWithoutGLCalls) {
  const ofx_handle p1 = held(fx::Texture_InitSystem());
  const ofx_handle t = new_texture();
  fx::Texture_Activate(t, 0);
  // Leaves the library at level 1 with one unit counted, so the second initialisation has both a
  // level and a count to reset.
  fx::Texture_Push();
  rec::start();
  const ofx_handle p2 = held(fx::Texture_InitSystem());
  EXPECT_EQ(rec::take(), rec::Calls{});
  EXPECT_NE(p1, 0);
  EXPECT_NE(p2, 0);
  EXPECT_NE(p1, p2);
  // Both scratch points stay readable.
  reinterpret_cast<Vec3 *>(p1)->x = 1;
  reinterpret_cast<Vec3 *>(p2)->x = 2;
  // The second write must not show through the first handle: each initialisation hands out its own
  // storage and leaves the earlier point usable.
  EXPECT_EQ(reinterpret_cast<Vec3 *>(p1)->x, 1);
  // Level 0, nothing counted; GL keeps what was bound.
  rec::start();
  EXPECT_EQ(fx::Texture_Pop(), 0);
  fx::Texture_AllOff();
  EXPECT_EQ(rec::take(), rec::Calls{});
  use_unit(0);
  // After the reset the library no longer counts this unit, so AllOff passes over it. The texture
  // remains enabled in GL until the unit is turned off directly or bound again.
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(static_cast<GLuint>(get_int(GL_TEXTURE_BINDING_2D)), record(t).glTexture);
}

TEST_F(GLTest, WithoutTheLoaderUnitsAreNotSelectedButTheRestHappens) {
  // A null entry point is the condition under test; with a loaded one the calls below would
  // include unit selections and the comparisons would mean nothing.
  ASSERT_EQ(glActiveTexture, nullptr);
  fx::Texture_InitSystem();
  const ofx_handle t = new_texture();
  rec::start();
  fx::Texture_Activate(t, 0);
  const rec::Calls on = rec::take();
  // The enable comes first because the pair of selection calls is skipped. The texture therefore
  // lands on whichever unit is current.
  EXPECT_EQ(on.front(), call("glEnable", GL_TEXTURE_2D));
  EXPECT_EQ(on.back(), call("glMatrixMode", GL_MODELVIEW));
  EXPECT_EQ(static_cast<GLuint>(get_int(GL_TEXTURE_BINDING_2D)), record(t).glTexture);
  rec::start();
  fx::Texture_AllOff();
  // Counting works as usual without the loader: one activation gives one turn-off, just without
  // the selection calls in front.
  EXPECT_EQ(rec::take(), rec::calls({call("glBindTexture", GL_TEXTURE_2D, 0), call("glDisable", GL_TEXTURE_2D)}));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}
