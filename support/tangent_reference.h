// Tangent generation written out step by step in plain scalar floats, with
// no vector types and no cleverness: the yardstick that the library's
// tangents must match bit for bit, and that its speed is measured against.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reference {

struct TangentMesh {
  const float *positions;    // n x (x, y, z)
  const float *normals;      // n x (x, y, z)
  const float *coords;       // n x (u, v, unused)
  const int32_t *triangles;  // m x 3 vertex indices
  size_t vertices, triangle_count;
};

// Writes n x (x, y, z, w) to out. sums is the caller's scratch of 6 n floats
// (per vertex its tangent sum, then its bitangent sum); it is cleared here.
void tangents(const TangentMesh &mesh, float *sums, float *out);

}  // namespace reference
