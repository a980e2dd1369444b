// Drawing the live list as additive squares, one glBegin/glEnd run per stretch
// of neighbours that share a texture.
#include "draw/draw.h"
#include "particle/particle.h"
#include "texture/texture.h"

namespace ofx::particle {

namespace {

// Each particle costs a score of GL calls, so a few entries ahead is enough.
constexpr int32_t kDrawAhead = 4;

}  // namespace

void render_2d() {
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  texture::all_off();
  glBegin(GL_TRIANGLES);
  Texture *current = nullptr;
  for (int32_t i = 0; i < live.count; ++i) {
    if (i + kDrawAhead < live.count) fetch_ahead(live.entries[i + kDrawAhead]);
    const Particle &p = *live.entries[i];
    if (p.texture != current) {
      // Units cannot be switched inside glBegin/glEnd. A particle without a
      // texture after a textured one is drawn untextured: the texture in use
      // is turned off.
      glEnd();
      if (p.texture != nullptr) {
        texture::activate(p.texture, 0);
      } else {
        texture::off(current, 0);
      }
      current = p.texture;
      glBegin(GL_TRIANGLES);
    }
    const float a = static_cast<float>(p.alpha);
    glColor4f(a, a, a, a);
    const float s = static_cast<float>(p.z);
    draw::quad_fast(static_cast<float>(p.x) - s / 2, static_cast<float>(p.y) - s / 2, s, s);
  }
  glEnd();
  if (current != nullptr) texture::off(current, 0);
}

}  // namespace ofx::particle
