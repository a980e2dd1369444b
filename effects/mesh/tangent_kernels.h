// The two passes of tangent generation, once per instruction set. Every path
// performs the same float operations in the same order on every value, so
// all of them give the same bits; they differ only in how many vertices or
// sum components one instruction carries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ofx::mesh {

// Per vertex, eight floats: the tangent sum x, y, z, then 0, then the
// bitangent sum x, y, z, then 0; a triangle's update of one vertex is then one
// 32-byte line.
inline constexpr size_t kSumFloats = 8;
inline constexpr size_t kSumAlign = 32;

struct TangentJob {
  const float *positions;    // n x 3
  const float *normals;      // n x 3
  const float *coords;       // n x 3: u, v, unused
  const int32_t *triangles;  // m x 3
  size_t vertices, triangleCount;
  // kSumFloats per vertex, kSumAlign-aligned, 0 before a vertex's first
  // triangle: vertex v's at sums + kSumFloats * (v & ring). ring is SIZE_MAX
  // for one entry per vertex, or one less than a power of two (a multiple of
  // 8) for a ring that vertices share one after another.
  float *sums;
  size_t ring;
  float *out;  // n x 4
};

struct IndexBounds {
  int32_t lo, hi;
};

// One implementation of each kernel, every one chosen for cpu::level() on
// its own (frame/cpu.h).
struct TangentKernels {
  // The least and the greatest of count indices (INT32_MAX and INT32_MIN for none).
  IndexBounds (*index_bounds)(const int32_t *indices, size_t count);
  // Adds the directions of triangles first .. end - 1, in order, to the sums.
  void (*triangle_pass)(const TangentJob &job, size_t first, size_t end);
  // Writes the tangents of vertices first .. end - 1 from their final sums.
  void (*vertex_pass)(const TangentJob &job, size_t first, size_t end);
};

TangentKernels tangent_kernels();

}  // namespace ofx::mesh
