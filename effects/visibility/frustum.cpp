// Frustum planes from the combined projection and modelview matrix, and the
// tests against them. Distances are taken in double from the float inputs;
// the comparisons are strict exactly where written, so a point on a plane is
// outside and a sphere touching a plane from outside is outside.
#include "visibility/frustum.h"

#include "frame/frame.h"
#include "frame/vec3_ops.h"  // sqrt_float

namespace ofx::visibility {

constinit Plane frustum_planes[kPlanes] = {};

namespace {

// Plane k from row 3 of the combined matrix plus or minus row `row`; rows are
// read with stride 4 from GL's column-major layout. Normalised at once: the
// squares and their sum in double (the products of floats are exact there),
// the sum narrowed once before the root, so the length has one rounding
// before sqrt_float rather than five.
Plane make_plane(const float (&c)[16], int row, float sign) {
  Plane p{c[3] + sign * c[row], c[7] + sign * c[4 + row], c[11] + sign * c[8 + row], c[15] + sign * c[12 + row]};
  const double a = p.a, b = p.b, cc = p.c;
  const float t = sqrt_float(static_cast<float>(a * a + b * b + cc * cc));
  return {p.a / t, p.b / t, p.c / t, p.d / t};
}

inline double dist(const Plane &p, double x, double y, double z) {
  return static_cast<double>(p.a) * x + static_cast<double>(p.b) * y + static_cast<double>(p.c) * z +
         static_cast<double>(p.d);
}

// The eight corners, x changing fastest, minus before plus.
struct Corners {
  double v[8][3];
};

Corners corners_of(float x, float y, float z, float size) {
  const double s = size;
  const double xs[2] = {x - s, x + s}, ys[2] = {y - s, y + s}, zs[2] = {z - s, z + s};
  Corners c{};
  for (int i = 0; i < 8; ++i) {
    c.v[i][0] = xs[i & 1];
    c.v[i][1] = ys[(i >> 1) & 1];
    c.v[i][2] = zs[(i >> 2) & 1];
  }
  return c;
}

int corners_inside(const Plane &p, const Corners &c) {
  int count = 0;
  for (const auto &v : c.v) count += dist(p, v[0], v[1], v[2]) > 0.0;
  return count;
}

}  // namespace

void get_frustum() {
  float proj[16], model[16], c[16];
  glGetFloatv(GL_PROJECTION_MATRIX, proj);
  glGetFloatv(GL_MODELVIEW_MATRIX, model);
  // Each element of P x M is one float, rounded once when it is stored: the
  // products and the running sum are formed in double, as every multi-step
  // sum here is (the distances, the normalisation below, and the 3 x 3
  // product of tForm_PointI). Rounding each product and partial sum to float
  // instead moves the side and near planes by an ulp or two (with near 3,
  // far 83 and the eye 7 from the origin, the origin is 4.0000005 from the
  // near plane, not 4), and the far plane by much more when far / near is
  // large: its normal is the difference of two rows that nearly cancel.
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 4; ++col) {
      const double sum = static_cast<double>(model[4 * r]) * proj[col] +
                         static_cast<double>(model[4 * r + 1]) * proj[4 + col] +
                         static_cast<double>(model[4 * r + 2]) * proj[8 + col] +
                         static_cast<double>(model[4 * r + 3]) * proj[12 + col];
      c[4 * r + col] = static_cast<float>(sum);
    }
  }
  frustum_planes[0] = make_plane(c, 0, -1.0f);  // right
  frustum_planes[1] = make_plane(c, 0, 1.0f);   // left
  frustum_planes[2] = make_plane(c, 1, 1.0f);   // bottom
  frustum_planes[3] = make_plane(c, 1, -1.0f);  // top
  frustum_planes[4] = make_plane(c, 2, -1.0f);  // far
  frustum_planes[5] = make_plane(c, 2, 1.0f);   // near
}

int32_t point_in(float x, float y, float z) {
  for (const Plane &p : frustum_planes) {
    if (dist(p, x, y, z) <= 0.0) return 0;
  }
  return 1;
}

int32_t sphere_in(float x, float y, float z, float radius) {
  for (const Plane &p : frustum_planes) {
    if (dist(p, x, y, z) <= -static_cast<double>(radius)) return 0;
  }
  return 1;
}

float sphere_dist(float x, float y, float z, float radius) {
  float d = 0.0f;
  for (const Plane &p : frustum_planes) {
    d = static_cast<float>(dist(p, x, y, z));
    if (d <= -radius) return 0.0f;
  }
  return d + radius;  // d is the near plane's, the last visited
}

int32_t cube_in(float x, float y, float z, float size) {
  const Corners c = corners_of(x, y, z, size);
  for (const Plane &p : frustum_planes) {
    if (corners_inside(p, c) == 0) return 0;
  }
  return 1;
}

int32_t sphere_state(float x, float y, float z, float radius) {
  int full = 0;
  for (const Plane &p : frustum_planes) {
    const float d = static_cast<float>(dist(p, x, y, z));
    if (d <= -radius) return 0;
    if (d > radius) ++full;
  }
  return full == kPlanes ? 2 : 1;
}

int32_t cube_state(float x, float y, float z, float size) {
  const Corners c = corners_of(x, y, z, size);
  int full = 0;
  for (const Plane &p : frustum_planes) {
    const int inside = corners_inside(p, c);
    if (inside == 0) return 0;
    if (inside == 8) ++full;
  }
  return full == kPlanes ? 2 : 1;
}

}  // namespace ofx::visibility
