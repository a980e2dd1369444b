// Texture records: making them, empty textures of a given size, copying from
// the frame buffer, re-sending client pixels and reading single channels.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "frame/frame.h"
#include "texture/texture.h"

namespace ofx::texture {
namespace {

// A float truncated toward zero, as GL's integer arguments take it; values
// outside the int range (and NaN) would be undefined in a plain conversion.
GLint truncate_to_int(float v) {
  if (!(v > -2147483648.0f)) return v < 0 ? INT32_MIN : 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<GLint>(v);
}

// Level 0 of the bound texture from an RGBA buffer.
void specify_rgba(GLsizei width, GLsizei height, const void *pixels) {
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void unbind_and_disable() {
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}

}  // namespace

Texture *make(uint32_t gl_name, int32_t width, int32_t height) {
  Texture *t = make_record<Texture>();
  if (t == nullptr) return nullptr;
  t->glTexture = gl_name;
  t->width = width;
  t->height = height;
  t->blend = 0;
  t->filter = 1;
  t->colorScale = 1.0f;
  t->scale = {1.0f, 1.0f, 1.0f};
  return t;
}

Texture *create_2d(float width, float height) {
  // Sizes GL can take as GLsizei, and a byte count the allocator can express;
  // the count is the product of the float sizes, so it covers W x H x 4.
  if (!(width >= 0.0f && width < 2147483648.0f && height >= 0.0f && height < 2147483648.0f)) return nullptr;
  const double bytes = static_cast<double>(width) * static_cast<double>(height) * 4.0;
  if (!(bytes < static_cast<double>(SIZE_MAX))) return nullptr;
  const size_t count = static_cast<size_t>(bytes);
  const GLsizei w = static_cast<GLsizei>(width), h = static_cast<GLsizei>(height);
  // GL cannot hold a level beyond its maximum, and with no context current
  // (the maximum reads 0) there is nothing to hold it at all.
  const GLint max = max_texture_size();
  if (max <= 0 || w > max || h > max) return nullptr;

  // Cleared, so no heap contents reach GL or the pick operations.
  auto *pixels = static_cast<uint8_t *>(std::calloc(count > 0 ? count : 1, 1));
  Texture *t = pixels != nullptr ? make(0, w, h) : nullptr;
  if (t == nullptr) {
    std::free(pixels);
    return nullptr;
  }

  glEnable(GL_TEXTURE_2D);
  glGenTextures(1, &t->glTexture);
  glBindTexture(GL_TEXTURE_2D, t->glTexture);
  specify_rgba(w, h, pixels);
  // A level GL could not store reads back as width 0; an empty texture has
  // nothing to hold.
  if (w > 0 && h > 0 && level0_width() != w) {
    glDeleteTextures(1, &t->glTexture);
    unbind_and_disable();
    std::free(pixels);
    delete t;
    return nullptr;
  }
  t->pixels = pixels;
  t->uploadPixels = pixels;
  // A half turn in the texture matrix matches the half turn loaded images get
  // in their pixel data.
  t->rotation = {0.0f, 0.0f, 180.0f};
  unbind_and_disable();
  return t;
}

GLint max_texture_size() {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  return max;
}

GLint level0_width() {
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  return width;
}

// Level 0 becomes an RGB copy of the rectangle whose lower-left corner is
// (x, y) in window coordinates; neither client buffer changes.
void grab(Texture *t, float x, float y) {
  if (t == nullptr) return;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, t->glTexture);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, truncate_to_int(x), truncate_to_int(y), t->width, t->height, 0);
  unbind_and_disable();
}

// Only created textures have an upload buffer; the others have nothing to send.
void upload(Texture *t) {
  if (t == nullptr || t->uploadPixels == nullptr) return;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, t->glTexture);
  specify_rgba(t->width, t->height, t->uploadPixels);
  unbind_and_disable();
}

int pick(const Texture *t, int x, int y, int channel) {
  if (t == nullptr || t->pixels == nullptr) return 0;
  if (x < 0 || y < 0 || x >= t->width || y >= t->height) return 0;
  const size_t offset = (static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(t->width)) * 4;
  return t->pixels[offset + static_cast<size_t>(channel)];
}

}  // namespace ofx::texture
