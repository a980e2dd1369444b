// Per-vertex tangents with handedness, from positions, unit normals,
// triangles and texture-coordinate set 0. Two linear passes
// (tangent_kernels.cpp): the triangles scatter their u and v directions into
// per-vertex sums, then each vertex makes its summed u direction
// perpendicular to its normal. This file owns the memory (the sums' scratch,
// kept between generations, and the surface's tangent array) and the order:
// the passes run interleaved, block of triangles by block, so that in a mesh
// whose nearby triangles use nearby vertices a vertex's sums are cleared,
// summed and read while they are still in cache; where few vertices are live
// at once, their sums share a small ring that never leaves the cache. A
// vertex is read only after the last triangle that uses it, and cleared
// before the first, so every sum is the same as with one whole pass after
// the other.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mesh/mesh.h"
#include "mesh/tangent_kernels.h"

namespace ofx::mesh {
namespace {

// The scratch of the sums is a ring of at most kRingMost vertices, or, for a
// mesh whose triangles jump across its vertices, 32 bytes a vertex: tens of
// megabytes for a large mesh, which the system hands out afresh, page by
// page, whenever it is allocated anew. So one block is kept between generations: a generation
// takes it (or makes its own when another thread holds it) and puts it back.
// It is released when too small, and after kShrinkAfter generations in a row
// that each needed less than a quarter of it, so a large mesh's scratch does
// not stay once the host works only on smaller ones.
constexpr unsigned kShrinkAfter = 8;

// Triangles per block; the index bounds of the blocks take 8 bytes each, in
// an allocation of their own.
constexpr size_t kBlock = 2048;
// Vertex groups start at multiples of this, so the vector passes get whole groups.
constexpr size_t kGroup = 8;
// The most vertices a ring of sums takes: 256 KB of sums. A mesh whose
// nearby triangles use nearby vertices needs a few rows of its grid; with a
// ring, the sums are cleared, summed and read in cache, never written back
// to memory, nor read from it again at the next generation.
constexpr size_t kRingMost = 8192;

struct Scratch {
  size_t bytes;        // room for sums from sums on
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

// Runs the passes block by block, or with dry set only works out the most
// vertices whose sums are live at once (cleared and not yet finished), which
// is what a ring of sums must hold. The last vertices (those no triangle
// uses, and those of the last block) are cleared and finished a ring's
// length at a time.
size_t run_passes(const TangentKernels &k, const TangentJob &job, const int32_t *first, const int32_t *last,
                  size_t blocks, bool dry) {
  const size_t n = job.vertices, m = job.triangleCount;
  const size_t slots = job.ring == SIZE_MAX ? n : job.ring + 1;
  size_t cleared = 0, done = 0, live = 0;
  const auto clear_to = [&](size_t v) {
    if (v <= cleared) return;
    if (v - done > live) live = v - done;
    if (!dry) {
      // Vertices cleared..v - 1, in at most two pieces where the ring wraps.
      while (cleared < v) {
        const size_t at = cleared & job.ring, count = v - cleared < slots - at ? v - cleared : slots - at;
        std::memset(job.sums + kSumFloats * at, 0, count * kSumFloats * sizeof(float));
        cleared += count;
      }
    }
    cleared = v;
  };
  for (size_t b = 0; b < blocks; ++b) {
    clear_to(clamp_index(int64_t(last[b]) + 1, n));
    if (!dry) k.triangle_pass(job, b * kBlock, (b + 1) * kBlock < m ? (b + 1) * kBlock : m);
    if (b + 1 == blocks) break;
    // No later triangle adds to a vertex below first[b + 1]; vertices not
    // cleared yet (used by no triangle so far) wait until they are.
    size_t ready = clamp_index(first[b + 1], n);
    ready = (ready < cleared ? ready : cleared) / kGroup * kGroup;
    if (ready > done) {
      if (!dry) k.vertex_pass(job, done, ready);
      done = ready;
    }
  }
  if (dry) return live;
  // The rest, a ring's length at a time: clearing up to `to` leaves the
  // slots of the vertices from `done` on, not finished yet, alone.
  while (done < n) {
    const size_t to = n - done <= slots ? n : done + slots;
    clear_to(to);
    k.vertex_pass(job, done, to);
    done = to;
  }
  return live;
}

// The ring of sums for a mesh whose live vertices stay within `live` of each
// other: the least power of two that holds them, while it stays in a core's
// second-level cache with room to spare, and SIZE_MAX (one entry per vertex)
// otherwise or when that is no larger.
size_t ring_for(size_t live, size_t n) {
  size_t slots = kGroup;
  while (slots < live && slots < kRingMost) slots *= 2;
  return slots >= live && slots < n ? slots - 1 : SIZE_MAX;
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
  if (n > SIZE_MAX / 2 / (kSumFloats * sizeof(float)) || blocks > SIZE_MAX / 2 / (2 * sizeof(int32_t))) return;

  // The blocks' vertex bounds come first: they decide how many sums are
  // live at once, and so how large the sums' scratch must be.
  const TangentKernels kernels = tangent_kernels();
  int32_t *first = blocks > 0 ? static_cast<int32_t *>(std::malloc(blocks * 2 * sizeof(int32_t))) : nullptr;
  if (blocks > 0 && first == nullptr) return;
  int32_t *last = first + blocks;
  block_bounds(kernels, s.triangles, m, blocks, first, last);
  const TangentJob plan{s.vertices, s.normals, uv, s.triangles, n, m, nullptr, SIZE_MAX, nullptr};
  const size_t ring = ring_for(run_passes(kernels, plan, first, last, blocks, true), n);
  const size_t slots = ring == SIZE_MAX ? n : ring + 1;
  Scratch *scratch = take_scratch(slots * kSumFloats * sizeof(float));
  // The array of the previous generation is written over when it has one
  // entry per vertex: it is valid only until this generation anyway.
  const bool reuse = s.tangents != nullptr && s.tangentEntries == n;
  float *out = reuse ? s.tangents : static_cast<float *>(std::malloc(n > 0 ? n * 4 * sizeof(float) : 1));
  if (scratch == nullptr || out == nullptr) {  // out of memory: the surface keeps what it had
    if (scratch != nullptr) give_back(scratch);
    if (!reuse) std::free(out);
    std::free(first);
    return;
  }
  const TangentJob job{s.vertices, s.normals, uv, s.triangles, n, m, scratch->sums, ring, out};
  run_passes(kernels, job, first, last, blocks, false);
  give_back(scratch);
  std::free(first);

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
