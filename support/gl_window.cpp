// Platform-neutral parts of the GL window: loader start-up and read-back.
#include <GL/glew.h>

#include "gl_window.h"

namespace fxtest {

unsigned start_glew() { return glewInit(); }

Rgba read_pixel(int x, int y) {
  Rgba p{};
  glFinish();
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
  return p;
}

void ortho_host_pixels(int width, int height) {
  // Host (x, y) becomes GL (x, -y); map that onto pixel centres so that the
  // host pixel (x, y) is the window pixel (x, height - 1 - y).
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, -height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace fxtest
