// Per-vertex tangents with handedness, from positions, unit normals,
// triangles and texture-coordinate set 0. Two linear passes
// (tangent_kernels.cpp): the triangles scatter their u and v directions into
// per-vertex sums, then each vertex makes its summed u direction
// perpendicular to its normal. This file owns the memory (the sums' scratch,
// kept between generations, and the surface's tangent array) and the order:
// the passes run interleaved, block of triangles by block, so that in a mesh
// whose nearby triangles use nearby vertices a vertex's sums are cleared,
// summed and read while they are still in cache. A vertex is read only after
// the last triangle that uses it, and cleared before the first, so every
// sum is the same as with one whole pass after the other.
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

// Triangles per block; the index bounds of the blocks take 8 bytes each.
constexpr size_t kBlock = 2048;
// Vertex groups start at multiples of this, so the vector passes get whole groups.
constexpr size_t kGroup = 8;

struct Scratch {
  size_t bytes;        // room from sums on: the sums, then the blocks' index bounds
  unsigned smallUses;  // generations in a row that needed under a quarter
  float *sums;         // kSumAlign-aligned, inside this allocation
};

size_t clamp_index(int64_t v, size_t n) { return v < 0 ? 0 : static_cast<size_t>(v) < n ? static_cast<size_t>(v) : n; }

// Per block b of triangles: first[b], the least vertex that blocks b and
// later use, and last[b], the greatest that blocks 0 .. b use.
void block_bounds(const TangentKernels &k, const int32_t *tri, size_t m, size_t blocks, int32_t *first, int32_t *last) {
  for (size_t b = 0; b < blocks; ++b) {
    const size_t begin = b * kBlock, end = begin + kBlock < m ? begin + kBlock : m;
    const IndexBounds ib = k.index_bounds(tri + 3 * begin, 3 * (end - begin));
    first[b] = ib.lo;
    last[b] = ib.hi;
  }
  for (size_t b = blocks; b-- > 1;) {
    if (first[b] < first[b - 1]) first[b - 1] = first[b];
  }
  for (size_t b = 1; b < blocks; ++b) {
    if (last[b] < last[b - 1]) last[b] = last[b - 1];
  }
}

void run_passes(const TangentKernels &k, const TangentJob &job, const int32_t *first, const int32_t *last,
                size_t blocks) {
  const size_t n = job.vertices, m = job.triangleCount;
  size_t cleared = 0, done = 0;
  const auto clear_to = [&](size_t v) {
    if (v <= cleared) return;
    std::memset(job.sums + kSumFloats * cleared, 0, (v - cleared) * kSumFloats * sizeof(float));
    cleared = v;
  };
  for (size_t b = 0; b < blocks; ++b) {
    clear_to(clamp_index(int64_t(last[b]) + 1, n));
    k.triangle_pass(job, b * kBlock, (b + 1) * kBlock < m ? (b + 1) * kBlock : m);
    if (b + 1 == blocks) break;
    // No later triangle adds to a vertex below first[b + 1]; vertices not
    // cleared yet (used by no triangle so far) wait until they are.
    size_t ready = clamp_index(first[b + 1], n);
    ready = (ready < cleared ? ready : cleared) / kGroup * kGroup;
    if (ready > done) {
      k.vertex_pass(job, done, ready);
      done = ready;
    }
  }
  clear_to(n);
  k.vertex_pass(job, done, n);
}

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
    if (s->bytes < bytes || s->smallUses >= kShrinkAfter) {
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
  const size_t blocks = (m + kBlock - 1) / kBlock;
  if (n > SIZE_MAX / 2 / (kSumFloats * sizeof(float)) || blocks > SIZE_MAX / 4 / (2 * sizeof(int32_t))) return;

  const size_t sum_bytes = n * kSumFloats * sizeof(float);
  Scratch *scratch = take_scratch(sum_bytes + blocks * 2 * sizeof(int32_t));
  // The array of the previous generation is written over when it has one
  // entry per vertex: it is valid only until this generation anyway.
  const bool reuse = s.tangents != nullptr && s.tangentEntries == n;
  float *out = reuse ? s.tangents : static_cast<float *>(std::malloc(n > 0 ? n * 4 * sizeof(float) : 1));
  if (scratch == nullptr || out == nullptr) {  // out of memory: the surface keeps what it had
    if (scratch != nullptr) give_back(scratch);
    if (!reuse) std::free(out);
    return;
  }
  int32_t *first = reinterpret_cast<int32_t *>(scratch->sums + n * kSumFloats), *last = first + blocks;
  const TangentKernels kernels = tangent_kernels();
  block_bounds(kernels, s.triangles, m, blocks, first, last);
  const TangentJob job{s.vertices, s.normals, uv, s.triangles, n, m, scratch->sums, out};
  run_passes(kernels, job, first, last, blocks);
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
