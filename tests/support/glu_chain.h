// The GLU calls that build a loaded picture's mipmap chain, as the recorder
// writes them. Level 0 is specified first, so a picture already at GLU's size
// has GLU make only the levels below it where GLU has a call for that
// (gluBuild2DMipmapLevels, GLU 1.3: Linux's GLU, not the system glu32 of
// Windows); otherwise gluBuild2DMipmaps builds the whole chain. A 1 x 1
// picture has no level below level 0 and calls no GLU at all.
#pragma once

#ifdef _WIN32
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#endif
#include <GL/glew.h>

#include "recorder.h"

namespace fxtest {

inline bool glu_builds_levels() {
#ifdef _WIN32
  const HMODULE glu = GetModuleHandleA("glu32.dll");
  return glu != nullptr && GetProcAddress(glu, "gluBuild2DMipmapLevels") != nullptr;
#else
  return true;
#endif
}

// The calls for a picture of width x height whose chain GLU starts at
// level0_width x level0_height.
inline rec::Calls glu_chain_calls(int width, int height, int level0_width, int level0_height) {
  const bool at_glu_size = width == level0_width && height == level0_height;
  int levels = 0;
  for (int side = width > height ? width : height; side > 1; side >>= 1) ++levels;
  if (at_glu_size && levels == 0) return {};
  if (!at_glu_size || !glu_builds_levels())
    return rec::calls({rec::call("gluBuild2DMipmaps", GL_TEXTURE_2D, GL_RGBA, level0_width, level0_height, GL_RGBA,
                                 GL_UNSIGNED_BYTE, rec::ptr)});
  return rec::calls({rec::call("gluBuild2DMipmapLevels", GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA,
                               GL_UNSIGNED_BYTE, 0, 1, levels, rec::ptr)});
}

}  // namespace fxtest
