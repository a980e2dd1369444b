// Level 0, GLU's mipmap chain, and the check that GL holds it.
#include "texture/mipmaps.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include <GL/glew.h>  // before GLU, which includes gl.h

#include <GL/glu.h>

#include "texture/pow2_scale.h"

namespace ofx::texture {
namespace {

GLint level_int(GLenum target, GLint level, GLenum what) {
  GLint v = 0;
  glGetTexLevelParameteriv(target, level, what, &v);
  return v;
}

struct Size {
  int32_t width, height;
};

// The level-0 size gluBuild2DMipmaps gives a width x height RGBA picture, found
// the way GLU finds it: each side rounded to its nearest power of two, both
// halved until GL's proxy accepts level 1 of the chain (GL before 1.1 has no
// proxy; its largest texture side then caps each).
Size glu_level0_size(int32_t width, int32_t height) {
  const auto *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
  Size size{glu_nearest_power(width), glu_nearest_power(height)};
  if (version != nullptr && std::strtod(version, nullptr) >= 1.1) {
    for (;;) {
      const Size level1{size.width > 1 ? size.width >> 1 : 1, size.height > 1 ? size.height >> 1 : 1};
      glTexImage2D(GL_PROXY_TEXTURE_2D, 1, GL_RGBA, level1.width, level1.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      if (level_int(GL_PROXY_TEXTURE_2D, 1, GL_TEXTURE_WIDTH) != 0) return size;
      if (size.width == 1 && size.height == 1) break;
      size = level1;
    }
  }
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  const int32_t width_power = glu_nearest_power(width), height_power = glu_nearest_power(height);
  return {width_power > max ? max : width_power, height_power > max ? max : height_power};
}

// Whether GL hands back texels for `level`: it writes none for a level it
// holds no storage for. Only the first byte is looked at, set beforehand to
// a value GL must overwrite (twice, in case the texel held that value).
bool level_readable(GLint level, uint8_t *scratch) {
  for (const uint8_t mark : {uint8_t{0xA5}, uint8_t{0x5A}}) {
    scratch[0] = mark;
    glGetTexImage(GL_TEXTURE_2D, level, GL_ALPHA, GL_UNSIGNED_BYTE, scratch);
    if (scratch[0] != mark) return true;
  }
  return false;
}

// Every level of the chain GLU built from level 0 at `size` reports its size
// and hands back texels. `scratch` holds at least one byte per texel of level
// 0: the alpha read-back writes that much.
bool chain_held(Size size, uint8_t *scratch) {
  static constexpr GLenum kPack[] = {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS};
  static constexpr GLint kTight[] = {1, 0, 0, 0};
  GLint saved[4] = {};
  for (int i = 0; i < 4; ++i) glGetIntegerv(kPack[i], &saved[i]);
  for (int i = 0; i < 4; ++i) glPixelStorei(kPack[i], kTight[i]);
  bool held = true;
  for (GLint level = 0; held; ++level) {
    const GLint w = size.width >> level > 0 ? size.width >> level : 1;
    const GLint h = size.height >> level > 0 ? size.height >> level : 1;
    held = level_int(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH) == w &&
           level_int(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT) == h && level_readable(level, scratch);
    if (w == 1 && h == 1) break;
  }
  for (int i = 0; i < 4; ++i) glPixelStorei(kPack[i], saved[i]);
  return held;
}

}  // namespace

bool upload_with_mipmaps(const uint8_t *pixels, int32_t width, int32_t height) {
  if (pixels == nullptr || width < 1 || height < 1) return false;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);

  const Size size = glu_level0_size(width, height);
  const size_t texels = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
  if (size.width < 1 || size.height < 1 || texels > SIZE_MAX / 4) return false;
  // A picture GLU would rescale goes to GLU already rescaled; its buffer then
  // serves the read-back as well.
  uint8_t *scratch = nullptr;
  const uint8_t *level0 = pixels;
  if (size.width != width || size.height != height) {
    scratch = static_cast<uint8_t *>(std::malloc(texels * 4));
    if (scratch == nullptr) return false;
    scale_like_glu(pixels, width, height, scratch, size.width, size.height);
    level0 = scratch;
  }
  bool held =
      gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, level0) == 0;
  // Allocated only now, once GLU has let go of its own buffers.
  if (held && scratch == nullptr) scratch = static_cast<uint8_t *>(std::malloc(texels));
  held = held && scratch != nullptr && chain_held(size, scratch);
  std::free(scratch);
  return held;
}

}  // namespace ofx::texture
