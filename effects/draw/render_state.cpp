// Colour, blend and alpha-test presets and the plain state switches.
#include "draw/draw.h"
#include "frame/frame.h"

namespace ofx::draw {

constinit Color3 draw_color{0.0f, 0.0f, 0.0f};

void render_color(float r, float g, float b, float a) {
  // Red, green and blue arrive on the host's 0-255 scale; alpha already on 0-1.
  glColor4f(r / 255.0f, g / 255.0f, b / 255.0f, a);
}

void color_rgb(float r, float g, float b) {
  glColor3f(r, g, b);
  draw_color = {r, g, b};
}

void color_alpha(float a) { glColor4f(draw_color.r, draw_color.g, draw_color.b, a); }

void blend_mode(int mode) {
  struct Preset {
    GLenum src, dst;
  };
  static constexpr Preset presets[] = {
      {GL_ONE, GL_ZERO},                       // 1: replace
      {GL_ONE, GL_ONE},                        // 2: additive
      {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},  // 3: alpha blending
      {GL_ZERO, GL_SRC_COLOR},                 // 4: multiply
      {GL_SRC_ALPHA, GL_ZERO},                 // 5: source scaled by alpha
      {GL_ZERO, GL_SRC_ALPHA},                 // 6: destination scaled by alpha
      {GL_SRC_COLOR, GL_SRC_COLOR},            // 7: multiply plus square
  };
  // Compared unsigned so that negative modes fall through to "no change".
  const auto m = static_cast<unsigned>(mode);
  if (m == 0) {
    glDisable(GL_BLEND);
  } else if (m <= 7) {
    glEnable(GL_BLEND);
    glBlendFunc(presets[m - 1].src, presets[m - 1].dst);
  }
}

void alpha_test(int mode, float reference) {
  // Clamped for every mode; a NaN reference passes both tests unchanged.
  if (reference < 0.0f) reference = 0.0f;
  if (reference > 1.0f) reference = 1.0f;
  static constexpr GLenum funcs[] = {GL_LESS, GL_GREATER, GL_EQUAL, GL_NOTEQUAL};
  if (mode == 0) {
    glDisable(GL_ALPHA_TEST);
  } else if (mode >= 1 && mode <= 4) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(funcs[mode - 1], reference);
  }
}

}  // namespace ofx::draw
