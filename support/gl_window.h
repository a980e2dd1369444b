// A real GL context for tests and benchmarks: GLX on the X display in
// $DISPLAY (Mesa's llvmpipe under Xvfb in CI), WGL in the Windows build.
#pragma once

namespace fxtest {

constexpr int kWidth = 256;
constexpr int kHeight = 256;

// Creates a context and makes it current; false (with a message) when no
// display or no suitable configuration exists.
bool make_context(int width = kWidth, int height = kHeight);
void destroy_context();

// Starts GLEW in this process directly, as a host may do. Returns glewInit's
// result (0 on success).
unsigned start_glew();

// Reads back one RGBA pixel of the current read buffer (window coordinates).
struct Rgba {
  unsigned char r, g, b, a;
};
Rgba read_pixel(int x, int y);

// Sets an orthographic projection that maps host 2D coordinates (y down, as
// the library's 2D primitives take them) onto pixels of a width x height view:
// host pixel (x, y) is window pixel (x, height - 1 - y).
void ortho_host_pixels(int width = kWidth, int height = kHeight);

}  // namespace fxtest
