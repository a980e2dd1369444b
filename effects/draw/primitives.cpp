// 2D and 3D immediate-mode primitives.
#include "draw/draw.h"
#include "frame/frame.h"

namespace ofx::draw {
namespace {

// One 2D vertex: the same texture coordinate for units 0 and 1, then the
// vertex. The multitexture entry point comes from the loader; before the host
// started it the variable is empty, and the vertex still goes out untextured.
inline void emit(float s, float t, float x, float y) {
  if (glMultiTexCoord2f != nullptr) {
    glMultiTexCoord2f(GL_TEXTURE0, s, t);
    glMultiTexCoord2f(GL_TEXTURE1, s, t);
  }
  glVertex2f(x, y);
}

struct QuadCoords {
  float s, t;
};

// The six vertices of a quad as two clockwise triangles: top left, top right,
// bottom left; top right, bottom right, bottom left.
inline void emit_quad(float x, float y, float w, float h, const QuadCoords (&c)[6]) {
  const float left = x, right = x + w, top = -y, bottom = -y - h;
  emit(c[0].s, c[0].t, left, top);
  emit(c[1].s, c[1].t, right, top);
  emit(c[2].s, c[2].t, left, bottom);
  emit(c[3].s, c[3].t, right, top);
  emit(c[4].s, c[4].t, right, bottom);
  emit(c[5].s, c[5].t, left, bottom);
}

// QuadFast shows an image in the library's pixel layout upright; Quad shows it
// mirrored top to bottom.
constexpr QuadCoords fast_coords[6] = {{1, 0}, {0, 0}, {1, 1}, {0, 0}, {0, 1}, {1, 1}};
constexpr QuadCoords quad_coords[6] = {{1, 1}, {0, 1}, {1, 0}, {0, 1}, {0, 0}, {1, 0}};

}  // namespace

void line(float x1, float y1, float x2, float y2) {
  glBegin(GL_LINES);
  emit(0.0f, 0.5f, x1, -y1);
  emit(1.0f, 0.5f, x2, -y2);
  glEnd();
}

void point(float x, float y) {
  glBegin(GL_POINTS);
  emit(0.5f, 0.5f, x, -y);
  glEnd();
}

void tri_fast(float x1, float y1, float x2, float y2, float x3, float y3) {
  emit(0.0f, 1.0f, x1, -y1);
  emit(0.5f, 0.0f, x2, -y2);
  emit(1.0f, 1.0f, x3, -y3);
}

void quad_fast(float x, float y, float w, float h) { emit_quad(x, y, w, h, fast_coords); }

void quad(float x, float y, float w, float h) {
  glBegin(GL_TRIANGLES);
  emit_quad(x, y, w, h, quad_coords);
  glEnd();
}

void point3d(float x, float y, float z) {
  glBegin(GL_POINTS);
  glVertex3f(x, y, z);
  glEnd();
}

}  // namespace ofx::draw
