// Shared by the texture tests: the record as the library lays it out, keeping
// handles reachable the way a host does, and GL read-backs of unit state.
#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <vector>

#include "fx.h"
#include "held.h"
#include "texture_images.h"

namespace texture_test {

// The Texture record in declaration order; a handle is its address.
struct Vec3 {
  float x, y, z;
};
struct Record {
  uint32_t glTexture;
  int32_t width, height, blend, filter;
  float colorScale;
  uint8_t *pixels;
  uint8_t *uploadPixels;
  int32_t coordSet;
  Vec3 scale, position, rotation;
  int32_t clampS, clampT;
  int32_t name;
};

inline const Record &record(ofx_handle h) { return *reinterpret_cast<const Record *>(h); }

using fxtest::held;

// A GL texture object with a small RGBA level 0, for Texture_Make to wrap.
inline GLuint gl_texture(int size = 4) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  std::array<uint8_t, 16 * 16 * 4> pixels{};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

inline GLint get_int(GLenum what) {
  GLint v = 0;
  glGetIntegerv(what, &v);
  return v;
}

inline GLint env_int(GLenum what) {
  GLint v = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, what, &v);
  return v;
}

inline GLfloat env_float(GLenum what) {
  GLfloat v = 0;
  glGetTexEnvfv(GL_TEXTURE_ENV, what, &v);
  return v;
}

inline GLint param_int(GLenum what) {
  GLint v = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, what, &v);
  return v;
}

inline std::array<float, 16> texture_matrix() {
  std::array<float, 16> m{};
  glGetFloatv(GL_TEXTURE_MATRIX, m.data());
  return m;
}

// Level 0 of GL texture `name`, read back as GL holds it.
inline std::vector<Rgba8> level0(GLuint name, int width, int height) {
  std::vector<Rgba8> out(size_t(width) * height);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

}  // namespace texture_test
