// Per-vertex tangents with handedness, from positions, unit normals,
// triangles and texture-coordinate set 0. Two linear passes: the triangles
// scatter their u and v directions into per-vertex sums, then each vertex
// makes its summed u direction perpendicular to its normal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mesh/mesh.h"
#include "mesh/vec3_ops.h"

namespace ofx::mesh {
namespace {

// Four float lanes (x, y, z, unused) in one register. Lane-wise arithmetic
// rounds exactly as the scalar operations would; lane 3 is never read back.
typedef float v4 __attribute__((vector_size(16)));

inline v4 load3(const float *p) {
  v4 v = {p[0], p[1], p[2], 0.0f};
  return v;
}

// The per-vertex sums of u directions (t) and v directions (b), side by side
// so that a triangle's update of one vertex touches one cache line.
struct alignas(32) Sums {
  v4 t, b;
};

// Memory aligned for Sums from an allocator that promises less.
struct AlignedBlock {
  void *raw;
  Sums *sums;
};

AlignedBlock alloc_sums(size_t n) {
  if (n > (SIZE_MAX - alignof(Sums)) / sizeof(Sums)) return {nullptr, nullptr};
  const size_t bytes = n * sizeof(Sums) + alignof(Sums);
  void *raw = std::malloc(bytes);
  if (raw == nullptr) return {nullptr, nullptr};
  const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + alignof(Sums) - 1) & ~uintptr_t(alignof(Sums) - 1);
  Sums *sums = reinterpret_cast<Sums *>(at);
  std::memset(static_cast<void *>(sums), 0, n * sizeof(Sums));
  return {raw, sums};
}

}  // namespace

void gen_tangents(Surface &s) {
  const float *__restrict uv = s.coordSets[0];
  if (uv == nullptr) return;
  // Counts are never negative by contract; a negative one counts as none.
  const size_t n = s.vertexCount > 0 ? static_cast<size_t>(s.vertexCount) : 0;
  const size_t m = s.triangleCount > 0 ? static_cast<size_t>(s.triangleCount) : 0;
  // A count without its array (never set, or set to 0) has nothing to read:
  // the triangle pass reads positions, the vertex pass normals.
  if ((m > 0 && (s.triangles == nullptr || s.vertices == nullptr)) || (n > 0 && s.normals == nullptr)) return;

  const AlignedBlock block = alloc_sums(n);
  float *out = n <= SIZE_MAX / (4 * sizeof(float)) ? static_cast<float *>(std::malloc(n > 0 ? n * 4 * sizeof(float) : 1))
                                                   : nullptr;
  if (block.raw == nullptr || out == nullptr) {  // out of memory: the surface keeps what it had
    std::free(block.raw);
    std::free(out);
    return;
  }
  Sums *__restrict sums = block.sums;

  // Triangle pass: each triangle's u and v directions, scaled by the
  // reciprocal of its texture-space area (unguarded: no area gives
  // infinities or not-a-number), added to its three vertices.
  const float *__restrict pos = s.vertices;
  const int32_t *__restrict tri = s.triangles;
  for (size_t j = 0; j < m; ++j, tri += 3) {
    const size_t ia = static_cast<size_t>(tri[0]), ib = static_cast<size_t>(tri[1]), ic = static_cast<size_t>(tri[2]);
    const v4 pa = load3(pos + 3 * ia);
    const v4 e1 = load3(pos + 3 * ib) - pa;
    const v4 e2 = load3(pos + 3 * ic) - pa;
    const float *ta = uv + 3 * ia, *tb = uv + 3 * ib, *tc = uv + 3 * ic;
    const float s1 = tb[0] - ta[0], s2 = tc[0] - ta[0];
    const float t1 = tb[1] - ta[1], t2 = tc[1] - ta[1];
    const float r = 1.0f / (s1 * t2 - s2 * t1);
    const v4 sdir = (t2 * e1 - t1 * e2) * r;
    const v4 tdir = (s1 * e2 - s2 * e1) * r;
    sums[ia].t += sdir;
    sums[ia].b += tdir;
    sums[ib].t += sdir;
    sums[ib].b += tdir;
    sums[ic].t += sdir;
    sums[ic].b += tdir;
  }

  // Vertex pass: Gram-Schmidt against the normal as given (exact only for
  // unit normals), and the handedness from the raw sum, where 0 and
  // not-a-number count as right-handed.
  const float *__restrict nrm = s.normals;
  float *__restrict o = out;
  for (size_t k = 0; k < n; ++k, nrm += 3, o += 4) {
    const Vec3 normal{nrm[0], nrm[1], nrm[2]};
    const Vec3 t{sums[k].t[0], sums[k].t[1], sums[k].t[2]};
    const Vec3 b{sums[k].b[0], sums[k].b[1], sums[k].b[2]};
    const float d = dot(normal, t);
    Vec3 g{t.x - normal.x * d, t.y - normal.y * d, t.z - normal.z * d};
    normalize(g);
    const float w = dot(cross(normal, t), b) < 0.0f ? -1.0f : 1.0f;
    o[0] = g.x;
    o[1] = g.y;
    o[2] = g.z;
    o[3] = w;
  }
  std::free(block.raw);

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
