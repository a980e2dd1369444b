// WGL implementation of the test context, as a Windows host makes one: a
// borderless window whose client area is the requested size, a pixel format
// with alpha and depth, and a context current on this thread. Drawing goes to
// the back buffer, which is also what glReadPixels reads. Under wine this
// reaches Mesa through GLX on the X display in $DISPLAY.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <GL/glew.h>

#include <cstdio>

#include "gl_window.h"

namespace fxtest {
namespace {
const char kClassName[] = "fxtest_window";
HWND window = nullptr;
HDC dc = nullptr;
HGLRC context = nullptr;

LRESULT CALLBACK window_proc(HWND w, UINT message, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, message, wp, lp); }

bool fail(const char *what) {
  std::fprintf(stderr, "%s failed (GetLastError %lu)\n", what, static_cast<unsigned long>(GetLastError()));
  destroy_context();
  return false;
}
}  // namespace

bool make_context(int width, int height) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  static const bool registered = [&] {
    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
  }();
  if (!registered) return fail("RegisterClass");

  // WS_POPUP has no frame, so the window's size is its client area's.
  window = CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "fx tests", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                           instance, nullptr);
  if (window == nullptr) return fail("CreateWindow (is DISPLAY set?)");
  ShowWindow(window, SW_SHOWNOACTIVATE);
  dc = GetDC(window);

  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cAlphaBits = 8;
  pfd.cDepthBits = 24;
  pfd.iLayerType = PFD_MAIN_PLANE;
  const int format = ChoosePixelFormat(dc, &pfd);
  if (format == 0 || !SetPixelFormat(dc, format, &pfd)) return fail("SetPixelFormat");
  context = wglCreateContext(dc);
  if (context == nullptr || !wglMakeCurrent(dc, context)) return fail("wglCreateContext/wglMakeCurrent");
  glViewport(0, 0, width, height);
  return true;
}

void destroy_context() {
  if (context != nullptr) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
  }
  if (dc != nullptr) ReleaseDC(window, dc);
  if (window != nullptr) DestroyWindow(window);
  context = nullptr;
  dc = nullptr;
  window = nullptr;
}

}  // namespace fxtest
