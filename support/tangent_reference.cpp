// Built with -ffp-contract=off (tests/CMakeLists.txt) so that no product and
// sum fuse into one rounding; every named value below is a float.
#include "tangent_reference.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace reference {

// Computes one tangent per vertex, with a handedness sign, by adding up the tangents and
// bitangents of the triangles round it and then making the sum perpendicular to the normal. The
// caller supplies sums with room for 6 floats per vertex as scratch space and out with room for 4.
// The __restrict pointers require that neither buffer overlaps the other or the mesh arrays.
void tangents(const TangentMesh &mesh, float *__restrict sums, float *__restrict out) {
  const size_t n = mesh.vertices;
  // Each vertex's tangent sum and bitangent sum side by side: a triangle's
  // update of one vertex then touches one place.
  float *__restrict S = sums;
  // The triangle loop only adds, so whatever the caller left in the scratch buffer has to go
  // first.
  std::memset(sums, 0, 6 * n * sizeof(float));

  const float *__restrict P = mesh.positions;
  const float *__restrict UV = mesh.coords;
  const int32_t *__restrict tri = mesh.triangles;
  for (size_t j = 0; j < mesh.triangle_count; ++j) {
    // Indices are used unchecked, so each must lie in 0 to n - 1.
    const size_t a = size_t(tri[3 * j]), b = size_t(tri[3 * j + 1]), c = size_t(tri[3 * j + 2]);
    const float e1x = P[3 * b] - P[3 * a], e1y = P[3 * b + 1] - P[3 * a + 1], e1z = P[3 * b + 2] - P[3 * a + 2];
    const float e2x = P[3 * c] - P[3 * a], e2y = P[3 * c + 1] - P[3 * a + 1], e2z = P[3 * c + 2] - P[3 * a + 2];
    // Texture coordinates are also stored three floats to a vertex; the third is not read.
    const float s1 = UV[3 * b] - UV[3 * a], s2 = UV[3 * c] - UV[3 * a];
    const float t1 = UV[3 * b + 1] - UV[3 * a + 1], t2 = UV[3 * c + 1] - UV[3 * a + 1];
    // Twice the signed area of the triangle in texture space, negative where the mapping is
    // mirrored.
    const float den = s1 * t2 - s2 * t1;
    const float r = 1.0f / den;
    // Solves the two edge equations for the direction in which the first texture coordinate grows.
    // With e1 = (2, 0, 0), e2 = (0, 2, 0), s1 = t2 = 1 and s2 = t1 = 0, r is 1, this tangent is
    // (2, 0, 0) and the bitangent below is (0, 2, 0).
    const float sx = (t2 * e1x - t1 * e2x) * r, sy = (t2 * e1y - t1 * e2y) * r, sz = (t2 * e1z - t1 * e2z) * r;
    const float tx = (s1 * e2x - s2 * e1x) * r, ty = (s1 * e2y - s2 * e1y) * r, tz = (s1 * e2z - s2 * e1z) * r;
    // The vectors are added without normalising, so their lengths act as weights in the sum.
    for (const size_t v : {a, b, c}) {
      float *__restrict at = S + 6 * v;
      at[0] += sx;
      at[1] += sy;
      at[2] += sz;
      at[3] += tx;
      at[4] += ty;
      at[5] += tz;
    }
  }

  const float *__restrict N = mesh.normals;
  for (size_t k = 0; k < n; ++k) {
    const float nx = N[3 * k], ny = N[3 * k + 1], nz = N[3 * k + 2];
    const float *__restrict at = S + 6 * k;
    const float tx = at[0], ty = at[1], tz = at[2];
    // Length of the tangent sum along the normal. Subtracting that much of the normal leaves a
    // perpendicular vector only if the normal has unit length.
    const float d = nx * tx + ny * ty + nz * tz;
    float gx = tx - nx * d, gy = ty - ny * d, gz = tz - nz * d;
    const float len = std::sqrt(gx * gx + gy * gy + gz * gz);
    // A vertex that no triangle uses still has a zero sum, so q is infinite, the three products
    // are NaN and the sign below comes out as 1.
    const float q = 1.0f / len;
    gx *= q;
    gy *= q;
    gz *= q;
    // The raw sum serves here in place of the perpendicular one: the part along the normal
    // vanishes in a cross product with that normal, and scaling by a positive length cannot change
    // the sign of h.
    const float cx = ny * tz - nz * ty, cy = nz * tx - nx * tz, cz = nx * ty - ny * tx;
    const float h = cx * at[3] + cy * at[4] + cz * at[5];
    out[4 * k] = gx;
    out[4 * k + 1] = gy;
    out[4 * k + 2] = gz;
    // Tells whether normal cross tangent points the same way as the summed bitangent. With normal
    // (0, 0, 1), tangent (2, 0, 0) and bitangent (0, 2, 0), h is 4 and the sign 1; mirroring the
    // first coordinate turns the tangent into (-2, 0, 0), so h is -4 and the sign -1. Zero counts
    // as positive.
    out[4 * k + 3] = h < 0.0f ? -1.0f : 1.0f;
  }
}

}  // namespace reference
