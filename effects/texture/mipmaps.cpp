// Level 0, GLU's mipmap chain, and the check that GL holds it.
#include "texture/mipmaps.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <initializer_list>

#include <GL/glew.h>  // before GLU, which includes gl.h

#include <GL/glu.h>

#ifdef _WIN32
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#endif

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

int32_t log2_floor(int32_t v) {
  int32_t n = 0;
  while (v > 1) v >>= 1, ++n;
  return n;
}

int32_t chain_levels(int32_t width, int32_t height) { return std::max(log2_floor(width), log2_floor(height)); }

// GL's default GL_TEXTURE_MAX_LEVEL, which a new texture has.
constexpr GLint kDefaultMaxLevel = 1000;

// Mesa sizes a texture's storage when level 0 is specified: for level 0 alone,
// unless GL_TEXTURE_MAX_LEVEL says more levels follow. Without that hint,
// GLU's level 1 makes it allocate the whole chain afresh, zero it and copy
// level 0 over (12 ms of a 2048 x 2048 load on llvmpipe). So the hint goes
// just before the glTexImage2D that gives level 0 its chain's size, and GL's
// default comes back once the chain is built: the texture the host gets has
// no parameter of its own. GL before 1.2 has no such parameter.
bool expect_levels(int32_t levels, double version) {
  if (levels < 1 || version < 1.2) return false;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels);
  return true;
}

// The level-0 size gluBuild2DMipmaps gives a width x height RGBA picture, found
// the way GLU finds it: each side rounded to its nearest power of two, both
// halved until GL's proxy accepts level 1 of the chain (GL before 1.1 has no
// proxy; its largest texture side then caps each).
Size glu_level0_size(int32_t width, int32_t height, double version) {
  Size size{glu_nearest_power(width), glu_nearest_power(height)};
  if (version >= 1.1) {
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

// GLU's chain from a picture already at its size: levels 1 and below only,
// when GLU can be asked for them (GLU 1.3), since level 0 holds the picture
// already; the whole chain from GLU 1.2.
#ifdef _WIN32
using BuildLevels = GLint(APIENTRY *)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, GLint, GLint, GLint,
                                      const void *);
BuildLevels build_levels() {
  // The system's glu32 is GLU 1.2 and has none; another may.
  static const BuildLevels f = reinterpret_cast<BuildLevels>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("glu32.dll"), "gluBuild2DMipmapLevels")));
  return f;
}
#else
auto build_levels() { return &gluBuild2DMipmapLevels; }
#endif

// Whether GL hands back texels for `level`: it writes none for a level it
// holds no storage for. One texel is read where GL can read part of a level
// (GL 4.5), the whole level into `scratch` otherwise; only the first byte is
// looked at, set beforehand to a value GL must overwrite (twice, in case the
// texel held that value).
bool level_readable(GLuint name, GLint level, uint8_t *scratch) {
  for (const uint8_t mark : {uint8_t{0xA5}, uint8_t{0x5A}}) {
    scratch[0] = mark;
    if (name != 0 && glGetTextureSubImage != nullptr)
      glGetTextureSubImage(name, level, 0, 0, 0, 1, 1, 1, GL_ALPHA, GL_UNSIGNED_BYTE, 1, scratch);
    else glGetTexImage(GL_TEXTURE_2D, level, GL_ALPHA, GL_UNSIGNED_BYTE, scratch);
    if (scratch[0] != mark) return true;
  }
  return false;
}

}  // namespace

double gl_version() {
  const auto *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
  return version != nullptr ? std::strtod(version, nullptr) : 0.0;
}

bool begin_level0(int32_t width, int32_t height, double version) {
  return glu_nearest_power(width) == width && glu_nearest_power(height) == height &&
         expect_levels(chain_levels(width, height), version);
}

void end_expecting_levels() { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kDefaultMaxLevel); }

void upload_level0(const uint8_t *pixels, int32_t width, int32_t height) {
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

bool build_chain(const uint8_t *pixels, int32_t width, int32_t height, double version, ChainSize &chain) {
  const Size size = glu_level0_size(width, height, version);
  chain = {size.width, size.height, false};
  const size_t texels = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
  if (size.width < 1 || size.height < 1 || texels > SIZE_MAX / 4) return false;
  if (size.width == width && size.height == height) {
    const GLint levels = chain_levels(width, height);
    if (levels == 0) return true;  // 1 x 1: level 0 is the whole chain
    if (const auto levels_from = build_levels())
      return levels_from(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, 0, 1, levels, pixels) == 0;
    return gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels) == 0;
  }
  // A picture GLU would rescale goes to GLU already rescaled.
  auto *scaled = static_cast<uint8_t *>(std::malloc(texels * 4));
  if (scaled == nullptr) return false;
  scale_like_glu(pixels, width, height, scaled, size.width, size.height);
  chain.levels_expected = expect_levels(chain_levels(size.width, size.height), version);
  const bool built =
      gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, scaled) == 0;
  std::free(scaled);
  return built;
}

bool chain_held(ChainSize size) {
  if (size.width < 1 || size.height < 1) return false;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  const auto name = static_cast<GLuint>(bound);
  // Without a partial read, each level is read whole: scratch for level 0's
  // alpha, allocated only now, once GLU has let go of its own buffers.
  uint8_t texel[1];
  uint8_t *scratch = texel;
  if (name == 0 || glGetTextureSubImage == nullptr) {
    const size_t texels = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    scratch = static_cast<uint8_t *>(std::malloc(texels));
    if (scratch == nullptr) return false;
  }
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
           level_int(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT) == h && level_readable(name, level, scratch);
    if (w == 1 && h == 1) break;
  }
  for (int i = 0; i < 4; ++i) glPixelStorei(kPack[i], saved[i]);
  if (scratch != texel) std::free(scratch);
  return held;
}

bool upload_with_mipmaps(const uint8_t *pixels, int32_t width, int32_t height) {
  if (pixels == nullptr || width < 1 || height < 1) return false;
  // One question for GL's version serves every step of this load.
  const double version = gl_version();
  const bool levels_expected = begin_level0(width, height, version);
  upload_level0(pixels, width, height);
  ChainSize chain{};
  const bool built = build_chain(pixels, width, height, version, chain);
  if (levels_expected || chain.levels_expected) end_expecting_levels();
  return built && chain_held(chain);
}

}  // namespace ofx::texture
