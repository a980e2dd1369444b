// Immediate-mode drawing shared inside the library: the particle renderer
// emits its squares through quad_fast.
#pragma once

namespace ofx::draw {

struct Color3 {
  float r, g, b;
};

// The colour last given to Color_Rgb, which Color_Alpha sends again.
extern constinit Color3 draw_color;

void render_color(float r, float g, float b, float a);
void color_rgb(float r, float g, float b);
void color_alpha(float a);
void blend_mode(int mode);
void alpha_test(int mode, float reference);

// 2D primitives take host coordinates (y grows downward) and send GL (x, -y),
// each vertex preceded by one texture coordinate for units 0 and 1.
void line(float x1, float y1, float x2, float y2);
void point(float x, float y);
void tri_fast(float x1, float y1, float x2, float y2, float x3, float y3);
void quad_fast(float x, float y, float w, float h);
void quad(float x, float y, float w, float h);
void point3d(float x, float y, float z);

}  // namespace ofx::draw
