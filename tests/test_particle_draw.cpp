// Drawing the live list: additive blending, one glBegin/glEnd run per stretch
// of neighbours with the same texture, the colour and square of each particle,
// and the pixels it covers.
#include <GL/glew.h>

#include <array>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "recorder.h"
#include "test_particle_support.h"

using fxtest::GLEWTest;
using rec::call;
using namespace particle_test;

namespace {

rec::Calls operator+(rec::Calls a, const rec::Calls &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

template <class F>
rec::Calls recorded(F run) {
  rec::start();
  run();
  return rec::take();
}

// A GL texture object filled with one colour, wrapped by Texture_Make.
ofx_handle solid_texture(std::array<uint8_t, 4> rgba) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  std::array<uint8_t, 4 * 4 * 4> pixels{};
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = rgba[i % 4];
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return held(fx::Texture_Make(static_cast<int>(name), 4, 4));
}

// The GL texture object of a Texture record: its first field.
GLuint gl_name(ofx_handle texture) { return *reinterpret_cast<const GLuint *>(texture); }

const rec::Calls kOpen = {call("glBlendFunc", GL_SRC_ALPHA, GL_ONE)};
const rec::Calls kBegin = {call("glBegin", GL_TRIANGLES)};
const rec::Calls kEnd = {call("glEnd")};

// What one particle sends: its colour, then the square Render_QuadFast makes
// of the corner computed in floats.
rec::Calls square(float alpha, float x, float y, float s) {
  return rec::Calls{call("glColor4f", alpha, alpha, alpha, alpha)} +
         recorded([&] { fx::Render_QuadFast(x - s / 2, y - s / 2, s, s); });
}

GLint get_int(GLenum what) {
  GLint v = 0;
  glGetIntegerv(what, &v);
  return v;
}

class ParticleDraw : public GLEWTest {
 protected:
  void SetUp() override {
    GLEWTest::SetUp();
    fx::Texture_InitSystem();
  }
};

}  // namespace

TEST_F(ParticleDraw, AnEmptyListStillSetsTheBlendAndIssuesAnEmptyPair) {
  glDisable(GL_BLEND);
  EXPECT_EQ(recorded(fx::Render_Particle2D), kOpen + kBegin + kEnd);
  EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE);
  EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "blending is the host's to switch";

  // Units bound before are turned off first, and nothing is turned off after.
  const ofx_handle t1 = solid_texture({255, 0, 0, 255}), t2 = solid_texture({0, 255, 0, 255});
  fx::Texture_Activate(t1, 0);
  fx::Texture_Activate(t2, 1);
  const rec::Calls all_off = recorded(fx::Texture_AllOff);
  ASSERT_FALSE(all_off.empty());
  fx::Texture_Activate(t1, 0);
  fx::Texture_Activate(t2, 1);
  EXPECT_EQ(recorded(fx::Render_Particle2D), kOpen + all_off + kBegin + kEnd);
}

TEST_F(ParticleDraw, EachParticleSendsItsAlphaAndASquareCentredOnIt) {
  const ofx_handle k = kind(0.75f, 0.125f);
  fx::part(k, 10.25f, 20.5f, 3, 0, 0, 0);
  // After an update the position is a double sum that no float holds: it is
  // narrowed first and the corner computed in floats.
  fx::part(k, 0.1f, -7.3f, 0.7f, 0.2f, 0.45f, 0.35f);
  fx::Particle_Update();
  const float x = static_cast<float>(static_cast<double>(0.1f) + static_cast<double>(0.2f));
  const float y = static_cast<float>(static_cast<double>(-7.3f) + static_cast<double>(0.45f));
  const float s = static_cast<float>(static_cast<double>(0.7f) + static_cast<double>(0.35f));
  EXPECT_EQ(recorded(fx::Render_Particle2D),
            kOpen + kBegin + square(0.625f, 10.25f, 20.5f, 3) + square(0.625f, x, y, s) + kEnd);
}

TEST_F(ParticleDraw, TexturesChangeOnlyBetweenNeighboursThatDiffer) {
  const ofx_handle t1 = solid_texture({255, 0, 0, 255}), t2 = solid_texture({0, 255, 0, 255});
  const GLuint n1 = gl_name(t1), n2 = gl_name(t2);
  // The calls each unit operation makes, recorded from the exports themselves.
  const rec::Calls on1 = recorded([&] { fx::Texture_Activate(t1, 0); });
  const rec::Calls on2 = recorded([&] { fx::Texture_Activate(t2, 0); });
  const rec::Calls off1 = recorded([&] { fx::Texture_Off(t1, 0); });
  ASSERT_EQ(get_int(GL_TEXTURE_BINDING_2D), 0);

  struct Case {
    const char *what;
    std::vector<ofx_handle> textures;
    rec::Calls expected;
    rec::Calls binds;
  };
  const rec::Calls q = square(1, 8, 8, 2);
  auto bind = [](GLuint n) { return call("glBindTexture", GL_TEXTURE_2D, n); };
  const Case cases[] = {
      {"t1, t1, t2, t1: three activations and one final off",
       {t1, t1, t2, t1},
       kOpen + kBegin + kEnd + on1 + kBegin + q + q + kEnd + on2 + kBegin + q + kEnd + on1 + kBegin + q + kEnd + off1,
       {bind(n1), bind(n2), bind(n1), bind(0)}},
      {"untextured head, then t1",
       {0, 0, t1},
       kOpen + kBegin + q + q + kEnd + on1 + kBegin + q + kEnd + off1,
       {bind(n1), bind(0)}},
      {"texture 0 after t1 turns t1 off instead of activating nothing",
       {t1, 0, 0, t1},
       kOpen + kBegin + kEnd + on1 + kBegin + q + kEnd + off1 + kBegin + q + q + kEnd + on1 + kBegin + q + kEnd + off1,
       {bind(n1), bind(0), bind(n1), bind(0)}},
      {"ending untextured needs no final off",
       {t2, 0},
       kOpen + kBegin + kEnd + on2 + kBegin + q + kEnd + off1 + kBegin + q + kEnd,
       {bind(n2), bind(0)}},
  };
  for (const auto &c : cases) {
    std::vector<ofx_handle> live;
    for (ofx_handle t : c.textures) live.push_back(fx::part(kind(1, 0, 0, t), 8, 8, 2, 0, 0, 0));
    const rec::Calls calls = recorded(fx::Render_Particle2D);
    EXPECT_EQ(calls, c.expected) << c.what;
    EXPECT_EQ(rec::only(calls, {"glBindTexture"}), c.binds) << c.what;
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), 0) << c.what;
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << c.what;
    for (ofx_handle p : live) fx::Particle_SetAlpha(p, -1, 0);
    fx::Particle_Update();
  }
}

TEST_F(ParticleDraw, ASquareCoversItsSideAroundTheCentreInHostPixels) {
  fxtest::ortho_host_pixels();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_BLEND);
  const ofx_handle red = solid_texture({255, 0, 0, 255});
  fx::part(kind(1, 0), 64, 32, 16, 0, 0, 0);           // host x 56-71, y 24-39
  fx::part(kind(1, 0, 0, red), 140, 100, 8, 0, 0, 0);  // host x 136-143, y 96-103
  fx::part(kind(1, 0), 200, 100, 8, 0, 0, 0);          // untextured after a textured one
  fx::Render_Particle2D();
  auto host = [](int x, int y) { return fxtest::read_pixel(x, fxtest::kHeight - 1 - y); };
  struct Probe {
    int x, y;
    std::array<int, 3> rgb;
  };
  const Probe probes[] = {
      {56, 24, {255, 255, 255}}, {71, 24, {255, 255, 255}},  {56, 39, {255, 255, 255}},   {71, 39, {255, 255, 255}},
      {64, 32, {255, 255, 255}}, {55, 32, {0, 0, 0}},        {72, 32, {0, 0, 0}},         {64, 23, {0, 0, 0}},
      {64, 40, {0, 0, 0}},       {136, 96, {255, 0, 0}},     {143, 103, {255, 0, 0}},     {135, 100, {0, 0, 0}},
      {144, 100, {0, 0, 0}},     {196, 96, {255, 255, 255}}, {203, 103, {255, 255, 255}}, {204, 100, {0, 0, 0}},
  };
  for (const auto &p : probes) {
    const fxtest::Rgba px = host(p.x, p.y);
    EXPECT_EQ((std::array<int, 3>{px.r, px.g, px.b}), p.rgb) << "host pixel " << p.x << ", " << p.y;
  }
}

TEST_F(ParticleDraw, OverlappingParticlesAddUp) {
  fxtest::ortho_host_pixels();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  const ofx_handle half = kind(0.5f, 0);
  fx::part(half, 20, 20, 10, 0, 0, 0);  // host x 15-24
  fx::part(half, 26, 20, 10, 0, 0, 0);  // host x 21-30
  fx::Render_Particle2D();
  auto red_at = [](int x, int y) { return static_cast<int>(fxtest::read_pixel(x, fxtest::kHeight - 1 - y).r); };
  // Each adds alpha x alpha = 0.25 to what is there.
  EXPECT_NEAR(red_at(16, 20), 64, 1);
  EXPECT_NEAR(red_at(22, 20), 128, 1);
  EXPECT_NEAR(red_at(29, 20), 64, 1);
  EXPECT_EQ(red_at(31, 20), 0);
}

// Blending decides whether a particle's alpha fades it: Render_Particle2D sets
// the additive function but leaves GL_BLEND as the host has it. Without
// blending a textured particle (combine mode 0) shows its texture at full
// strength whatever its alpha, and an untextured one its grey (a, a, a).
TEST_F(ParticleDraw, ParticlesFadeOnlyWithBlendingOn) {
  fxtest::ortho_host_pixels();
  const ofx_handle red = solid_texture({255, 0, 0, 255});
  struct Case {
    bool blend;
    int textured_red, untextured_red;
  };
  const Case cases[] = {{true, 128, 64}, {false, 255, 128}};
  for (const auto &c : cases) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    c.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    fx::part(kind(0.5f, 1, 0, red), 20, 20, 8, 0, 0, 0);
    fx::part(kind(0.5f, 1), 60, 20, 8, 0, 0, 0);
    fx::Render_Particle2D();
    auto red_at = [](int x, int y) { return static_cast<int>(fxtest::read_pixel(x, fxtest::kHeight - 1 - y).r); };
    EXPECT_NEAR(red_at(20, 20), c.textured_red, 1) << "blending " << c.blend;
    EXPECT_NEAR(red_at(60, 20), c.untextured_red, 1) << "blending " << c.blend;
    fx::Particle_Update();  // at fade 1 both go: the list is empty again
  }
}
