// Per-vertex tangents with handedness, from positions, unit normals,
// triangles and texture-coordinate set 0. Two linear passes: the triangles
// scatter their u and v directions into per-vertex sums, then each vertex
// makes its summed u direction perpendicular to its normal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mesh/mesh.h"
#include "mesh/vec3_ops.h"

namespace ofx::mesh {
namespace {

// The u direction (sdir) and v direction (tdir) of one triangle, both scaled
// by the reciprocal of its texture-space area: a triangle with no texture
// area gives infinities or not-a-number, unguarded.
struct Directions {
  Vec3 sdir, tdir;
};

inline Directions triangle_directions(const float *pa, const float *pb, const float *pc, const float *ta,
                                      const float *tb, const float *tc) {
  const float e1x = pb[0] - pa[0], e1y = pb[1] - pa[1], e1z = pb[2] - pa[2];
  const float e2x = pc[0] - pa[0], e2y = pc[1] - pa[1], e2z = pc[2] - pa[2];
  const float s1 = tb[0] - ta[0], s2 = tc[0] - ta[0];
  const float t1 = tb[1] - ta[1], t2 = tc[1] - ta[1];
  const float r = 1.0f / (s1 * t2 - s2 * t1);
  return {{(t2 * e1x - t1 * e2x) * r, (t2 * e1y - t1 * e2y) * r, (t2 * e1z - t1 * e2z) * r},
          {(s1 * e2x - s2 * e1x) * r, (s1 * e2y - s2 * e1y) * r, (s1 * e2z - s2 * e1z) * r}};
}

inline void add(Vec3 &sum, const Vec3 &v) {
  sum.x += v.x;
  sum.y += v.y;
  sum.z += v.z;
}

}  // namespace

void gen_tangents(Surface &s) {
  const float *__restrict uv = s.coordSets[0];
  if (uv == nullptr) return;
  // Counts are never negative by contract; a negative one counts as none.
  const size_t n = s.vertexCount > 0 ? static_cast<size_t>(s.vertexCount) : 0;
  const size_t m = s.triangleCount > 0 ? static_cast<size_t>(s.triangleCount) : 0;

  // The n tangent sums, then the n bitangent sums, all starting at zero.
  Vec3 *sums = static_cast<Vec3 *>(std::calloc(n > 0 ? 2 * n : 1, sizeof(Vec3)));
  float *out = n <= SIZE_MAX / (4 * sizeof(float)) ? static_cast<float *>(std::malloc(n > 0 ? n * 4 * sizeof(float) : 1))
                                                   : nullptr;
  if (sums == nullptr || out == nullptr) {  // out of memory: the surface keeps what it had
    std::free(sums);
    std::free(out);
    return;
  }
  Vec3 *__restrict tan_sum = sums;
  Vec3 *__restrict bitan_sum = sums + n;

  const float *__restrict pos = s.vertices;
  const int32_t *__restrict tri = s.triangles;
  for (size_t j = 0; j < m; ++j, tri += 3) {
    const size_t ia = static_cast<size_t>(tri[0]), ib = static_cast<size_t>(tri[1]), ic = static_cast<size_t>(tri[2]);
    const Directions d = triangle_directions(pos + 3 * ia, pos + 3 * ib, pos + 3 * ic, uv + 3 * ia, uv + 3 * ib, uv + 3 * ic);
    add(tan_sum[ia], d.sdir);
    add(tan_sum[ib], d.sdir);
    add(tan_sum[ic], d.sdir);
    add(bitan_sum[ia], d.tdir);
    add(bitan_sum[ib], d.tdir);
    add(bitan_sum[ic], d.tdir);
  }

  const float *__restrict nrm = s.normals;
  float *__restrict o = out;
  for (size_t k = 0; k < n; ++k, nrm += 3, o += 4) {
    const Vec3 normal{nrm[0], nrm[1], nrm[2]};
    const Vec3 t = tan_sum[k];
    // Gram-Schmidt against the normal as given (exact only for unit normals).
    const float d = dot(normal, t);
    Vec3 g{t.x - normal.x * d, t.y - normal.y * d, t.z - normal.z * d};
    normalize(g);
    // Handedness from the raw sum: 0 and not-a-number count as right-handed.
    const float w = dot(cross(normal, t), bitan_sum[k]) < 0.0f ? -1.0f : 1.0f;
    o[0] = g.x;
    o[1] = g.y;
    o[2] = g.z;
    o[3] = w;
  }
  std::free(sums);

  std::free(s.tangents);  // nothing else refers to the replaced array
  s.tangents = out;
}

void gen_tangents(Entity &e) {
  // An emptied slot below the count has no surface to generate.
  for (int32_t i = 0; i < e.surfaceCount && i < kSurfaceSlots; ++i) {
    if (e.surfaces[i] != nullptr) gen_tangents(*e.surfaces[i]);
  }
}

}  // namespace ofx::mesh
