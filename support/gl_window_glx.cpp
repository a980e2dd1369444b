// GLX implementation of the test context: a small override-redirect window
// on the X display, rendered through its back buffer, which is also what
// glReadPixels reads.
#include <GL/glew.h>
#include <GL/glx.h>

#include <cstdio>

#include "gl_window.h"

namespace fxtest {
namespace {
Display *display = nullptr;
GLXContext context = nullptr;
Window window = 0;
Colormap colormap = 0;
}  // namespace

bool make_context(int width, int height) {
  // One display connection per process, never closed: closing it unloads the
  // GL driver, and LeakSanitizer could then no longer tell the driver's own
  // allocations from ours.
  if (display == nullptr) display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display (DISPLAY unset?)\n");
    return false;
  }
  int attribs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE,
                   8,        GLX_DEPTH_SIZE,   24,           None};
  XVisualInfo *vi = glXChooseVisual(display, DefaultScreen(display), attribs);
  if (vi == nullptr) {
    std::fprintf(stderr, "no suitable GLX visual\n");
    return false;
  }
  const Window root = RootWindow(display, vi->screen);
  colormap = XCreateColormap(display, root, vi->visual, AllocNone);
  XSetWindowAttributes swa{};
  swa.colormap = colormap;
  swa.override_redirect = True;
  window = XCreateWindow(display, root, 0, 0, width, height, 0, vi->depth, InputOutput, vi->visual,
                         CWColormap | CWOverrideRedirect, &swa);
  XMapWindow(display, window);
  context = glXCreateContext(display, vi, nullptr, True);
  XFree(vi);
  if (context == nullptr || !glXMakeCurrent(display, window, context)) {
    std::fprintf(stderr, "cannot make a GLX context current\n");
    return false;
  }
  glViewport(0, 0, width, height);
  return true;
}

void destroy_context() {
  if (display == nullptr) return;
  glXMakeCurrent(display, None, nullptr);
  if (context) glXDestroyContext(display, context);
  if (window) XDestroyWindow(display, window);
  if (colormap) XFreeColormap(display, colormap);
  XFlush(display);
  context = nullptr;
  window = 0;
  colormap = 0;
}

}  // namespace fxtest
