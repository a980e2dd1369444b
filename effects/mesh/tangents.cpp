// Per-vertex tangents with handedness, from positions, unit normals,
// triangles and texture-coordinate set 0. Two linear passes
// (tangent_kernels.cpp): the triangles scatter their u and v directions into
// per-vertex sums, then each vertex makes its summed u direction
// perpendicular to its normal. This file owns the memory: the sums' scratch,
// kept between generations, and the surface's tangent array.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mesh/mesh.h"
#include "mesh/tangent_kernels.h"

namespace ofx::mesh {
namespace {

// The scratch of the sums is 32 bytes a vertex: tens of megabytes for a large
// mesh, which the system hands out afresh, page by page, whenever it is
// allocated anew. So one block is kept between generations: a generation
// takes it (or makes its own when another thread holds it) and puts it back.
// It is released when too small, and after kShrinkAfter generations in a row
// that each needed less than a quarter of it, so a large mesh's scratch does
// not stay once the host works only on smaller ones.
constexpr unsigned kShrinkAfter = 8;

struct Scratch {
  size_t bytes;         // room for sums, from sums on
  unsigned smallUses;   // generations in a row that needed under a quarter
  float *sums;          // kSumAlign-aligned, inside this allocation
};

std::atomic<Scratch *> kept{nullptr};

Scratch *make_scratch(size_t bytes) {
  if (bytes > SIZE_MAX - sizeof(Scratch) - kSumAlign) return nullptr;
  void *raw = std::malloc(sizeof(Scratch) + kSumAlign + bytes);
  if (raw == nullptr) return nullptr;
  Scratch *s = static_cast<Scratch *>(raw);
  const uintptr_t after = reinterpret_cast<uintptr_t>(s + 1);
  s->bytes = bytes;
  s->smallUses = 0;
  s->sums = reinterpret_cast<float *>((after + kSumAlign - 1) & ~uintptr_t(kSumAlign - 1));
  return s;
}

Scratch *take_scratch(size_t bytes) {
  Scratch *s = kept.exchange(nullptr, std::memory_order_acquire);
  if (s != nullptr) {
    const bool small = bytes < s->bytes / 4;
    s->smallUses = small ? s->smallUses + 1 : 0;
    if (s->bytes < bytes || s->smallUses > kShrinkAfter) {
      std::free(s);
      s = nullptr;
    }
  }
  return s != nullptr ? s : make_scratch(bytes);
}

void give_back(Scratch *s) {
  Scratch *none = nullptr;
  // Another generation put its own back meanwhile: one kept block is enough.
  if (!kept.compare_exchange_strong(none, s, std::memory_order_release, std::memory_order_relaxed)) std::free(s);
}

}  // namespace

void gen_tangents(Surface &s) {
  const float *uv = s.coordSets[0];
  if (uv == nullptr) return;
  // Counts are never negative by contract; a negative one counts as none.
  const size_t n = s.vertexCount > 0 ? static_cast<size_t>(s.vertexCount) : 0;
  const size_t m = s.triangleCount > 0 ? static_cast<size_t>(s.triangleCount) : 0;
  // A count without its array (never set, or set to 0) has nothing to read:
  // the triangle pass reads positions, the vertex pass normals.
  if ((m > 0 && (s.triangles == nullptr || s.vertices == nullptr)) || (n > 0 && s.normals == nullptr)) return;
  if (n > SIZE_MAX / (kSumFloats * sizeof(float))) return;

  const size_t sum_bytes = n * kSumFloats * sizeof(float);
  Scratch *scratch = take_scratch(sum_bytes);
  // The array of the previous generation is written over when it has one
  // entry per vertex: it is valid only until this generation anyway.
  const bool reuse = s.tangents != nullptr && s.tangentEntries == n;
  float *out = reuse ? s.tangents : static_cast<float *>(std::malloc(n > 0 ? n * 4 * sizeof(float) : 1));
  if (scratch == nullptr || out == nullptr) {  // out of memory: the surface keeps what it had
    if (scratch != nullptr) give_back(scratch);
    if (!reuse) std::free(out);
    return;
  }
  std::memset(scratch->sums, 0, sum_bytes);
  const TangentJob job{s.vertices, s.normals, uv, s.triangles, n, m, scratch->sums, out};
  run_tangent_passes(tangent_path(), job);
  give_back(scratch);

  if (!reuse) {
    std::free(s.tangents);  // nothing else refers to the replaced array
    s.tangents = out;
    s.tangentEntries = n;
  }
}

void gen_tangents(Entity &e) {
  // An emptied slot below the count has no surface to generate.
  for (int32_t i = 0; i < e.surfaceCount && i < kSurfaceSlots; ++i) {
    if (e.surfaces[i] != nullptr) gen_tangents(*e.surfaces[i]);
  }
}

}  // namespace ofx::mesh
