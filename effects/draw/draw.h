// Immediate-mode drawing shared inside the library: the particle renderer
// emits its squares through quad_fast.
#pragma once

#include <cstdint>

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

namespace ofx::draw {

// Projection through GL feedback mode (feedback.cpp). The library owns one
// array at a time; GL never holds it while it is released.
struct FeedbackBuffer {
  float *values;     // the array GL fills, or null
  int32_t capacity;  // its length in floats: 4 x the last size of 1 or more
};
extern constinit FeedbackBuffer feedback;

int32_t feedback_begin(int32_t size);
int32_t feedback_end();
// Float `offset` (1 x, 2 y, 3 z) of record `index`; 0.0 outside the array.
float feedback_value(int32_t index, int offset);
void feedback_free();

}  // namespace ofx::draw
