// Loading image files through FreeImage into textures. A file the host did not
// make may be anything, so every step bounds what the next may cost: only a
// regular file is read, whole, into memory; its bytes must be the format its
// name gives and pass that format's structural checks; its header alone must
// declare a size GL can hold before any pixel is decoded; and the texture is
// returned only once GL is seen to hold its level 0.
#include <cstdlib>
#include <memory>

#include "frame/frame.h"  // GLEW first, then GLU

#include <GL/glu.h>

#include "texture/image.h"
#include "texture/image_check.h"
#include "texture/image_format.h"
#include "texture/texture.h"

namespace ofx::texture {
namespace {

struct UnloadBitmap {
  void operator()(FIBITMAP *b) const { FreeImage_Unload(b); }
};
struct CloseMemory {
  void operator()(FIMEMORY *m) const { FreeImage_CloseMemory(m); }
};
struct FreeBytes {
  void operator()(uint8_t *p) const { std::free(p); }
};
using Bitmap = std::unique_ptr<FIBITMAP, UnloadBitmap>;
using Pixels = std::unique_ptr<uint8_t, FreeBytes>;

// Decodes the file's bytes; FreeImage reads them through a stream over the
// buffer, never past its end.
Bitmap decode(FREE_IMAGE_FORMAT format, const FileBytes &file, int flags) {
  std::unique_ptr<FIMEMORY, CloseMemory> stream(FreeImage_OpenMemory(file.data, static_cast<DWORD>(file.size)));
  if (stream == nullptr) return nullptr;
  return Bitmap(FreeImage_LoadFromMemory(format, stream.get(), flags));
}

bool fits(uint32_t width, uint32_t height, GLint max) {
  return max > 0 && width > 0 && height > 0 && width <= static_cast<uint32_t>(max) && height <= static_cast<uint32_t>(max);
}

// The decoded picture in the library's layout. The header is read first
// where the format's decoder can stop there, so that a size GL cannot hold is
// refused before any pixel is decoded; GL's maximum is asked for only once
// there is a size to compare, so a file refused on its header makes no GL
// call. A maximum of 0 means no context is current.
Pixels decode_pixels(FREE_IMAGE_FORMAT format, const FileBytes &file, uint32_t &width, uint32_t &height) {
  GLint max = 0;
  if (FreeImage_FIFSupportsNoPixels(format)) {
    const Bitmap header = decode(format, file, FIF_LOAD_NOPIXELS);
    if (header == nullptr) return nullptr;
    max = max_texture_size();
    if (!fits(FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get()), max)) return nullptr;
  }
  const Bitmap bitmap = decode(format, file, 0);
  if (bitmap == nullptr) return nullptr;
  width = FreeImage_GetWidth(bitmap.get());
  height = FreeImage_GetHeight(bitmap.get());
  if (max == 0) max = max_texture_size();
  if (!fits(width, height, max)) return nullptr;
  // Nothing refers to the decoded image once it is converted.
  return Pixels(convert_bitmap(bitmap.get(), width, height));
}

}  // namespace

Texture *load(const char *file_name) {
  if (file_name == nullptr) return nullptr;
  const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(file_name);
  if (format == FIF_UNKNOWN || format_use(format) == FormatUse::refuse) return nullptr;
  FileBytes file;
  if (!read_regular_file(file_name, file)) return nullptr;
  if (!content_is(format, file.data, file.size)) return nullptr;
  if (!check_image_bytes(format, file.data, file.size)) return nullptr;

  uint32_t width = 0, height = 0;
  Pixels pixels = decode_pixels(format, file, width, height);
  if (pixels == nullptr) return nullptr;
  std::unique_ptr<Texture> t(make(0, static_cast<int32_t>(width), static_cast<int32_t>(height)));
  if (t == nullptr) return nullptr;

  // Rows of the converted buffer are packed without padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glGenTextures(1, &t->glTexture);
  glBindTexture(GL_TEXTURE_2D, t->glTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
  // GLU rebuilds level 0 with the smaller levels (rescaled to powers of two
  // where needed); a texture whose chain it could not build is no loaded
  // texture either.
  const bool held = level0_width() > 0 &&
                    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE,
                                      pixels.get()) == 0 &&
                    level0_width() > 0;
  if (!held) {
    // Deleting the bound name leaves texture 0 bound.
    glDeleteTextures(1, &t->glTexture);
    return nullptr;
  }
  t->pixels = pixels.release();
  return t.release();
}

}  // namespace ofx::texture
