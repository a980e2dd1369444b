// Loading image files through FreeImage into textures.
#include <cstdlib>

#include "frame/frame.h"  // GLEW first, then GLU

#include <GL/glu.h>

#include "texture/image.h"
#include "texture/texture.h"

namespace ofx::texture {
namespace {

// A level wider or taller than GL's maximum cannot be specified, and GLU
// crashes on the sizes that a damaged file header can claim, so such an image
// is refused before it is converted. Without a context there is no maximum to
// ask for.
bool fits_gl(uint32_t width, uint32_t height) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  return max <= 0 || (width <= static_cast<uint32_t>(max) && height <= static_cast<uint32_t>(max));
}

}  // namespace

Texture *load(const char *file_name) {
  if (file_name == nullptr) return nullptr;
  const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(file_name);
  if (format == FIF_UNKNOWN) return nullptr;
  FIBITMAP *bitmap = FreeImage_Load(format, file_name, 0);
  if (bitmap == nullptr) return nullptr;
  const uint32_t width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
  const bool fits = width <= INT32_MAX && height <= INT32_MAX && fits_gl(width, height);
  uint8_t *pixels = fits ? convert_bitmap(bitmap, width, height) : nullptr;
  // Nothing refers to the decoded image once it is converted.
  FreeImage_Unload(bitmap);
  Texture *t = pixels != nullptr ? make(0, static_cast<int32_t>(width), static_cast<int32_t>(height)) : nullptr;
  if (t == nullptr) {
    std::free(pixels);
    return nullptr;
  }

  // Rows of the converted buffer are packed without padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glGenTextures(1, &t->glTexture);
  glBindTexture(GL_TEXTURE_2D, t->glTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  t->pixels = pixels;
  return t;
}

}  // namespace ofx::texture
