// Applies a texture's settings to the selected unit and to the texture object
// bound there, in a fixed order, every time: nothing is compared against what
// GL already holds.
#include "frame/frame.h"
#include "texture/texture.h"

namespace ofx::texture {
namespace {

// The combine function for RGB per blend mode; 0 for modes that set none.
// Mode 1 blends two sources by a third (GL_INTERPOLATE): GL_BLEND is not a
// combine function and GL would reject it.
GLenum combine_rgb(int blend) {
  switch (blend) {
    case 0: return GL_REPLACE;
    case 1: return GL_INTERPOLATE;
    case 2: return GL_MODULATE;
    case 3: return GL_ADD;
    case 4: return GL_DOT3_RGB;
    case 5: return GL_DOT3_RGBA;
    case 6: return GL_SUBTRACT;
    default: return 0;
  }
}

struct Filters {
  GLint min, mag;
};

bool filters(int filter, Filters &f) {
  switch (filter) {
    case 0: f = {GL_NEAREST, GL_NEAREST}; return true;
    case 1: f = {GL_LINEAR, GL_LINEAR}; return true;
    case 2: f = {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR}; return true;
    default: return false;
  }
}

GLint wrap(int32_t clamp) { return clamp == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT; }

}  // namespace

void setup(Texture *t) {
  if (t == nullptr) return;
  // Scale x translation x Z x X x Y: a coordinate turns about Y first.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScalef(t->scale.x, t->scale.y, t->scale.z);
  glTranslatef(t->position.x, t->position.y, t->position.z);
  glRotatef(t->rotation.z, 0, 0, 1);
  glRotatef(t->rotation.x, 1, 0, 0);
  glRotatef(t->rotation.y, 0, 1, 0);

  // The environment takes its enumerants in the float form of the call.
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_COMBINE));
  if (const GLenum f = combine_rgb(t->blend); f != 0)
    glTexEnvf(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLfloat>(f));

  if (Filters f; filters(t->filter, f)) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f.min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f.mag);
  }
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, t->colorScale);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(t->clampS));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(t->clampT));
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace ofx::texture
