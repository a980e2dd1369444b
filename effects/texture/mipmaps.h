// The GL side of a loaded picture: level 0 as it is, then the mipmap chain
// built by GLU, then a check that GL really holds that chain.
#pragma once

#include <cstdint>

namespace ofx::texture {

// Level 0 from `pixels` (width x height RGBA, rows packed), then the chain
// by GLU; true only when GL holds every level.
//
// Called with the new texture bound to GL_TEXTURE_2D and the unpack alignment
// at 1. gluBuild2DMipmaps makes levels 0..n at the power-of-two size it
// chooses for the picture; a picture not of that size is first rescaled to it
// here, with GLU's filter (texture/pow2_scale.h), so that GLU takes it as it
// is: GLU's own rescale blackens or over-reads some sizes. Afterwards every
// level must report its size and hand back texels: GL that runs out of memory
// still reports the sizes of levels it holds no texels for, and GLU reports
// success all the same. The check never calls glGetError, which would take
// the host's own pending errors away, and leaves the pack state as it was;
// it expects no pixel pack buffer to be bound. False for a null picture, a
// size below 1, a scratch allocation that fails, a GLU error or a chain GL
// does not hold.
bool upload_with_mipmaps(const uint8_t *pixels, int32_t width, int32_t height);

// The steps of upload_with_mipmaps, in its order (apart so that each can be
// timed on its own).
struct ChainSize {
  int32_t width, height;         // of the chain's level 0
  bool levels_expected = false;  // GL_TEXTURE_MAX_LEVEL was set for GLU's level 0
};
// GL's version number, as glGetString(GL_VERSION) begins (0 without a
// context); the steps below take it, asked once per load.
double gl_version();
// Where the picture is at GLU's size, tells GL the chain's depth before
// level 0, so that GL sizes the texture's storage for the whole chain at once
// (GL_TEXTURE_MAX_LEVEL, GL 1.2 on); true if it did. end_expecting_levels
// puts GL's default back once the chain is built.
bool begin_level0(int32_t width, int32_t height, double version);
void end_expecting_levels();
// Level 0 as it is, with glTexImage2D.
void upload_level0(const uint8_t *pixels, int32_t width, int32_t height);
// GLU's chain of the picture, which level 0 holds already: for a picture at
// GLU's size, the levels below it (all of them where GLU has no call for
// only those); otherwise the whole chain from the rescaled picture, with the
// chain's depth told to GL first (as begin_level0). `chain` is set to GLU's
// level-0 size. False for a GLU error or a scratch allocation
// that fails.
bool build_chain(const uint8_t *pixels, int32_t width, int32_t height, double version, ChainSize &chain);
// Whether every level of the bound texture's chain from `chain` down to
// 1 x 1 reports its size and hands back texels.
bool chain_held(ChainSize chain);

}  // namespace ofx::texture
