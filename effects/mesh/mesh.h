// Entities and surfaces: records that collect the addresses of host-owned
// vertex arrays. Nothing here copies a host array; tangent generation is the
// only reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/vec3.h"

namespace ofx {

struct Surface;

inline constexpr int kSurfaceSlots = 2555;
inline constexpr int kCoordSets = 128;

struct Entity {
  Vec3 position;  // stored for the host, never read
  Vec3 rotation;  // stored for the host, never read
  Surface *surfaces[kSurfaceSlots];
  int32_t surfaceCount;  // slots 0 .. surfaceCount - 1 are the list
};

struct Surface {
  const float *vertices;     // host array, vertexCount x (x, y, z)
  const int32_t *triangles;  // host array, triangleCount x 3 vertex indices
  const float *normals;      // host array, vertexCount x unit normal
  intptr_t colors;           // host array in the host's own layout, never read
  float *tangents;           // owned: tangentEntries x (x, y, z, w), or null
  size_t tangentEntries;     // vertexCount at the generation that made tangents
  int32_t vertexCount;
  int32_t triangleCount;
  const float *coordSets[kCoordSets];  // host arrays, 3 floats per vertex (u, v, unused)
};

namespace mesh {

// Null when allocation fails.
Entity *make_entity();
Surface *make_surface();

// Slot numbers outside 0-2554 change nothing, so nothing lands past the last slot.
void place_surface(Entity &e, Surface *s, int32_t slot);
Surface *surface_in_slot(const Entity &e, int32_t slot);

// Set numbers outside 0-127 change nothing.
void set_coords(Surface &s, const float *coords, int32_t set);

// Fills s.tangents: the same array again while the vertex count is what it was
// at the last generation, else a fresh one that replaces it. Does nothing while
// coordinate set 0 is empty or when memory runs out.
void gen_tangents(Surface &s);
void gen_tangents(Entity &e);

}  // namespace mesh
}  // namespace ofx
