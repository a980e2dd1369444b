/* A host as a customer writes one against the installed package: its own
   window and GL context, the libraries' start-up order, one quad drawn and
   read back. Needs an X display. */
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <stdio.h>

#include <OrvaneFx.h>
#include <ZintuFx.h>

/* The headers belong to the release the package says it is. */
#if defined(EXPECT_MAJOR) && defined(EXPECT_MINOR) && defined(EXPECT_PATCH)
_Static_assert(ORVANEFX_VERSION_MAJOR == EXPECT_MAJOR && ORVANEFX_VERSION_MINOR == EXPECT_MINOR &&
                   ORVANEFX_VERSION_PATCH == EXPECT_PATCH,
               "OrvaneFx.h is not the packaged version");
_Static_assert(ZINTUFX_VERSION_MAJOR == EXPECT_MAJOR && ZINTUFX_VERSION_MINOR == EXPECT_MINOR &&
                   ZINTUFX_VERSION_PATCH == EXPECT_PATCH,
               "ZintuFx.h is not the packaged version");
#endif

enum { SIZE = 32 };

static int fail(const char *what) {
  fprintf(stderr, "consumer: %s\n", what);
  return 1;
}

int main(void) {
  Display *display = XOpenDisplay(NULL);
  if (!display) return fail("no X display");
  int attribs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
  XVisualInfo *vi = glXChooseVisual(display, DefaultScreen(display), attribs);
  if (!vi) return fail("no GLX visual");
  Window root = RootWindow(display, vi->screen);
  XSetWindowAttributes swa = {0};
  swa.colormap = XCreateColormap(display, root, vi->visual, AllocNone);
  swa.override_redirect = True;
  Window window = XCreateWindow(display, root, 0, 0, SIZE, SIZE, 0, vi->depth, InputOutput, vi->visual,
                                CWColormap | CWOverrideRedirect, &swa);
  XMapWindow(display, window);
  GLXContext context = glXCreateContext(display, vi, NULL, True);
  if (!context || !glXMakeCurrent(display, window, context)) return fail("no GL context");
  glViewport(0, 0, SIZE, SIZE);

  glInitExt();
  if (!Texture_InitSystem()) return fail("Texture_InitSystem returned no scratch point");
  if (speed() != 53) return fail("speed() is not 53");

  /* Host (-1, -1) to (0, 0) is GL's top-left quarter: host y grows downward. */
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  Render_Color(255, 0, 0, 1);
  Render_Quad(-1, -1, 1, 1);
  glFinish();
  unsigned char top_left[4], bottom_right[4];
  glReadPixels(SIZE / 4, 3 * SIZE / 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top_left);
  glReadPixels(3 * SIZE / 4, SIZE / 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom_right);
  if (top_left[0] != 255 || top_left[1] != 0 || bottom_right[0] != 0) return fail("the quad is not where it belongs");

  glXMakeCurrent(display, None, NULL);
  glXDestroyContext(display, context);
  XDestroyWindow(display, window);
  XFree(vi);
  XCloseDisplay(display);
  return 0;
}
