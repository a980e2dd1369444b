/* Smoke check for the Windows lane: a WGL context under wine, glew32.dll
 * reached through its import library, and GLEW's shared entry-point
 * variables filled in. Exit code 0 means all of that held. */
#include <GL/glew.h>
#include <windows.h>
#include <stdio.h>

static LRESULT CALLBACK wnd_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

static int fail(const char *what) {
  fprintf(stderr, "wgl_smoke: %s failed (GetLastError %lu)\n", what, (unsigned long)GetLastError());
  return 1;
}

int main(void) {
  HINSTANCE inst = GetModuleHandleA(NULL);
  WNDCLASSA wc = {0};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = wnd_proc;
  wc.hInstance = inst;
  wc.lpszClassName = "wgl_smoke";
  if (!RegisterClassA(&wc)) return fail("RegisterClass");

  /* Never shown: a pixel format only needs a window's DC, not a mapped window. */
  HWND wnd = CreateWindowA("wgl_smoke", "wgl_smoke", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, NULL, NULL, inst, NULL);
  if (!wnd) return fail("CreateWindow");
  HDC dc = GetDC(wnd);

  PIXELFORMATDESCRIPTOR pfd = {0};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cAlphaBits = 8;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  int fmt = ChoosePixelFormat(dc, &pfd);
  if (!fmt || !SetPixelFormat(dc, fmt, &pfd)) return fail("SetPixelFormat");

  HGLRC rc = wglCreateContext(dc);
  if (!rc || !wglMakeCurrent(dc, rc)) return fail("wglCreateContext/wglMakeCurrent");

  GLenum err = glewInit();
  printf("glewInit: %u\n", (unsigned)err);
  printf("GL_VERSION: %s\n", (const char *)glGetString(GL_VERSION));
  printf("GL_RENDERER: %s\n", (const char *)glGetString(GL_RENDERER));
  /* Read through the import: proves the variable lives in glew32.dll. */
  printf("__glewActiveTexture: %s\n", __glewActiveTexture ? "non-null" : "null");

  int ok = err == GLEW_OK && __glewActiveTexture != NULL;

  wglMakeCurrent(NULL, NULL);
  wglDeleteContext(rc);
  ReleaseDC(wnd, dc);
  DestroyWindow(wnd);
  return ok ? 0 : 2;
}
